#include "toolbar/core/CToolbarCommandLine.h"

namespace Twinora::Toolbar {

bool CToolbarCommandLine::HasStartOption(const QStringList& arguments)
{
    const QLatin1StringView option(kStartOption);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QStringView argument(arguments.at(i));
        if (!argument.startsWith(u'-'))
            continue;
        argument = argument.mid(argument.startsWith(u"--") ? 2 : 1);
        if (argument == option)
            return true;
    }
    return false;
}

} // namespace Twinora::Toolbar
