#pragma once

#include "common/Programs.h"

#include <QString>
#include <QStringList>

namespace Twinora::Test {

// Checks one program's folder of string files as translators leave it: every language has
// exactly the ids of en.txt, no translation is empty where the English text is not, each keeps
// the English text's count of "&" mnemonics and its key name after "\t", untranslated.txt shares
// no id with the languages, and no two texts land on the same id once the program's offsets are
// added. Returns one line per problem.
QStringList CheckLanguageFolder(const QString& strFolder, EProgram program);

} // namespace Twinora::Test
