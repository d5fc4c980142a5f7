#pragma once

#include <QStringList>

namespace Twinora::Toolbar {

// The toolbar's one option: "-useLastState" (or "--useLastState") starts it the way it was left,
// in the tray when it was closed there. It is matched as a whole argument, case-sensitive, and
// never in the program's own path, which may hold a hyphen of its own.
class CToolbarCommandLine final
{
public:
    static constexpr const char* kStartOption = "useLastState";

    // arguments as QCoreApplication::arguments() gives them, the program first.
    static bool HasStartOption(const QStringList& arguments);
};

} // namespace Twinora::Toolbar
