#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <memory>

class QIODevice;

namespace Twinora::Tracelist {

class CHistorySource;
class CLinkTree;

// Reads a history file into a link forest. The whole file is checked before the tree is
// touched: a file that is truncated, claims more records than it can hold, or whose index
// fields do not describe exactly one forest in pre-order is refused as a whole, with one
// message naming the fault and its byte offset, and the tree keeps what it had. A file whose
// header no history has (a text, an image) is refused as not being a history file at all. On
// success the tree's previous links are destroyed and replaced by the file's.
//
// The loaded links keep their texts in the file's bytes (one buffer, one array of links), which
// makes loading a large history cost little more than reading the file.
class CHistoryReader final
{
public:
    // From this size on a file is read by a thread of its own while it is parsed, and a second
    // thread has the kernel fill the memory it goes into ahead of use.
    static constexpr std::size_t ThreadedReadSize = std::size_t{8} << 20;

    CHistoryReader() = default;

    bool ReadFile(const QString& strPath, CLinkTree& tree);
    // Reads the device from its position to its end.
    bool Read(QIODevice& device, CLinkTree& tree);
    bool Read(QByteArrayView bytes, CLinkTree& tree);
    // The same without a copy: the links keep the given bytes (freed on failure).
    bool Read(std::unique_ptr<char[]> pBytes, std::size_t nSize, CLinkTree& tree);

    // Why the last read failed; empty after a success.
    QString ErrorString() const { return m_strError; }
    // Where in the file the fault lies (0 for a file that is no history), or -1 when it is not a
    // fault of the contents (the file could not be opened or read).
    qint64 ErrorOffset() const { return m_nErrorOffset; }

private:
    bool Parse(CHistorySource& source, CLinkTree& tree);
    bool FailIo(const QString& strError);
    void Reset();

    QString m_strError;
    qint64 m_nErrorOffset = -1;
};

} // namespace Twinora::Tracelist
