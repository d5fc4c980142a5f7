#include "toolbar/core/Applications.h"

#include "common/Programs.h"
#include "toolbar/core/ToolbarIds.h"

namespace Twinora::Toolbar {

QString ApplicationFileName(int nCommandId)
{
    switch (nCommandId) {
    case kIdLeapframe:
        return QStringLiteral("leapframe");
    case kIdTracelist:
        return QStringLiteral("tracelist");
    case kIdSpreadpane:
        return QStringLiteral("spreadpane");
    case kIdOptions:
        return QStringLiteral("twinora-options");
    default:
        return {};
    }
}

QString FindApplication(const QString& strName, const QString& strBesideFolder, const QString& strPath)
{
    return FindProgram(strName, strBesideFolder, strPath);
}

} // namespace Twinora::Toolbar
