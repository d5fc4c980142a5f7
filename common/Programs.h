#pragma once

#include <QLatin1StringView>

namespace Twinora {

// The five programs of the suite. Several shared tables (language offsets, string tables, default
// values) differ by program, so the program is passed wherever that matters.
enum class EProgram
{
    Tracelist,
    Spreadpane,
    Leapframe,
    Options,
    Toolbar,
};

// The folder name of the program's resources and the last part of its logging category.
QLatin1StringView ProgramResourceName(EProgram program);

} // namespace Twinora
