#pragma once

#include "common/CStringTable.h"

#include <memory>

namespace Twinora {
class CDisplays;
namespace Browser {
class IBrowserHost;
}
} // namespace Twinora

namespace Twinora::Leapframe {

class CLeapframePrompts;
class CVolleoDlg;
class CVolleoDlgAutoProxy;

// Leapframe's start-up: the language and its texts, "Volleo.Application" on the session bus,
// and the controller with its pair of windows on the displays' work areas. No single-instance
// guard: every start makes a pair of its own (the first copy alone is on the bus).
class CVolleoApp final
{
public:
    explicit CVolleoApp(std::unique_ptr<Browser::IBrowserHost> pHost);
    ~CVolleoApp();
    CVolleoApp(const CVolleoApp&) = delete;
    CVolleoApp& operator=(const CVolleoApp&) = delete;

    // Needs a QApplication. The program ends when the controller's Ended comes.
    void InitInstance();

    CVolleoDlg& Dialog() const { return *m_pDlg; }
    bool IsOnSessionBus() const { return m_bOnBus; }
    int LangOffset() const { return m_nLangOffset; }

private:
    int m_nLangOffset = 0;
    bool m_bOnBus = false;
    CStringTable m_texts;
    std::unique_ptr<Browser::IBrowserHost> m_pHost;
    std::unique_ptr<CDisplays> m_pDisplays;
    std::unique_ptr<CLeapframePrompts> m_pPrompts;
    std::unique_ptr<CVolleoDlg> m_pDlg;
    std::unique_ptr<CVolleoDlgAutoProxy> m_pProxy;
};

} // namespace Twinora::Leapframe
