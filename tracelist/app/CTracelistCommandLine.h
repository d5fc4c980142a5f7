#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;
class QObject;

namespace Twinora {
namespace Browser {
class IBrowserHost;
}
} // namespace Twinora

namespace Twinora::Tracelist {

class CLinkTree;

// Tracelist's command-line face: history files as JSON and back, as a bookmark page and as an
// indented tree, and recording without a window. None of it needs a display; only --record
// touches the settings and the default history (as the window would).
//
// Exit status: 0 done; 1 an input that cannot be read or is damaged, or an output that cannot be
// written, with one line on standard error naming the file and the fault (nothing is written
// then); 2 a command line that is not understood.
class CTracelistCommandLine final
{
public:
    // Where --record finds the browsers; the suite's and the one the settings name when empty.
    using CHostFactory = std::function<std::unique_ptr<Browser::IBrowserHost>()>;

    explicit CTracelistCommandLine(CHostFactory hostFactory = {});

    // args without the program's name. --record runs an event loop, so it needs the application
    // object.
    int Run(const QStringList& args, QIODevice& out, QIODevice& err);

    static QString HelpText();

private:
    struct SRecordOptions
    {
        int nSeconds = 0; // 0: until a signal
        QString strOutput;
    };

    int ExportJson(const QString& strPath, QIODevice& out, QIODevice& err);
    int ImportJson(const QString& strJsonPath, const QString& strOutPath, QIODevice& err);
    int ExportHtml(const QString& strPath, QIODevice& out, QIODevice& err);
    int PrintTree(const QString& strPath, QIODevice& out, QIODevice& err);
    int ParseRecord(const QStringList& args, QIODevice& out, QIODevice& err);
    int Record(const SRecordOptions& options, QIODevice& out, QIODevice& err);
    int Usage(const QString& strFault, QIODevice& err);

    static bool LoadHistory(const QString& strPath, bool bEmptyIsList, CLinkTree& tree, QIODevice& err);
    static int Fail(QIODevice& err, const QString& strWhere, const QString& strFault);
    static int FailLine(QIODevice& err, const QString& strText);

    CHostFactory m_hostFactory;
};

} // namespace Twinora::Tracelist
