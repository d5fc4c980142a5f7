#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

class QIODevice;
class QSaveFile;

namespace Twinora::Tracelist {

class CLinkTree;

// Writes a link forest as a history file. The links are numbered in pre-order (which is why
// the tree is not const) and streamed through one reused buffer, so saving a large history
// needs no copy of it in memory.
class CHistoryWriter final
{
public:
    static constexpr std::size_t BufferSize = std::size_t{1} << 20;

    CHistoryWriter() = default;

    // Crash-safe: the new file is written beside the old one and replaces it only once it is
    // complete and on disk, so a failed or interrupted save leaves the previous file whole. Only
    // a regular file is replaced (links followed); a new file is the user's alone (0600), an
    // existing one keeps its mode.
    bool WriteFile(const QString& strPath, CLinkTree& tree);
    // The same for a history already in its file form.
    bool WriteFile(const QString& strPath, QByteArrayView bytes);
    // Writes at the device's position.
    bool Write(QIODevice& device, CLinkTree& tree);

    // Why the last write failed; empty after a success.
    QString ErrorString() const { return m_strError; }
    // The same without the file's name: the system's reason, or what was wrong with the file.
    QString ReasonString() const { return m_strReason; }

private:
    bool Write(QIODevice& device, CLinkTree& tree, int nFile);
    bool Replace(const QString& strPath, const std::function<bool(QSaveFile&)>& write);

    std::unique_ptr<char[]> m_pBuffer;
    std::unique_ptr<char[]> m_pSpares[2]; // for writing from a second thread
    QString m_strError;
    QString m_strReason;
};

} // namespace Twinora::Tracelist
