#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace Twinora {

// Tracelist's command-line face: history files as JSON and back, and as a bookmark page. None
// of it needs a display or touches the user's settings or default history.
//
// Exit status: 0 done; 1 an input that cannot be read or is damaged, or an output that cannot be
// written, with one line on standard error naming the file and the fault (nothing is written
// then); 2 a command line that is not understood.
class CTracelistCommandLine final
{
public:
    CTracelistCommandLine() = default;

    // args without the program's name.
    int Run(const QStringList& args, QIODevice& out, QIODevice& err);

    static QString HelpText();

private:
    int ExportJson(const QString& strPath, QIODevice& out, QIODevice& err);
    int ImportJson(const QString& strJsonPath, const QString& strOutPath, QIODevice& err);
    int ExportHtml(const QString& strPath, QIODevice& out, QIODevice& err);
    int Usage(const QString& strFault, QIODevice& err);

    static bool ReadInput(const QString& strPath, QByteArray& bytes, QIODevice& err);
    static int Fail(QIODevice& err, const QString& strWhere, const QString& strFault);
};

} // namespace Twinora
