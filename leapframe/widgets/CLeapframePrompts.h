#pragma once

#include "leapframe/core/ILeapframePrompts.h"

namespace Twinora::Leapframe {

// The prompts as the user sees them: the closing question and the disabled notice as dialogs,
// the new-window notice and the start failure as message boxes. None has an owner: Leapframe
// has no window of its own.
class CLeapframePrompts final : public ILeapframePrompts
{
public:
    CLeapframePrompts() = default;

    void RunCloseQuestion(CCloseQuestion& question) override;
    void RunDisabledNotice(CDisabledNotice& notice) override;
    void ShowNewWindowNotice(const QString& strText) override;
    void ShowStartFailure(const QString& strText) override;
};

} // namespace Twinora::Leapframe
