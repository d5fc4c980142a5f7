#include "common/Programs.h"

namespace Twinora {

QLatin1StringView ProgramResourceName(EProgram program)
{
    switch (program) {
    case EProgram::Tracelist:
        return QLatin1StringView("tracelist");
    case EProgram::Spreadpane:
        return QLatin1StringView("spreadpane");
    case EProgram::Leapframe:
        return QLatin1StringView("leapframe");
    case EProgram::Options:
        return QLatin1StringView("options");
    case EProgram::Toolbar:
        return QLatin1StringView("toolbar");
    }
    return {};
}

} // namespace Twinora
