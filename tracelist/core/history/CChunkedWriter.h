#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace Twinora::Tracelist {

// Text written to a device a megabyte at a time, so that exporting a large history needs neither
// the whole text in memory nor a write call per line. The first failure is kept; later writes are
// dropped and Finish reports it.
class CChunkedWriter
{
public:
    static constexpr qsizetype ChunkSize = qsizetype{1} << 20;

    bool Finish(QString& strError)
    {
        Flush();
        if (!m_strError.isEmpty())
            strError = m_strError;
        return m_strError.isEmpty();
    }

protected:
    explicit CChunkedWriter(QIODevice& out) : m_out(out) { m_buffer.reserve(ChunkSize + 4096); }
    ~CChunkedWriter() = default;
    CChunkedWriter(const CChunkedWriter&) = delete;
    CChunkedWriter& operator=(const CChunkedWriter&) = delete;

    void FlushIfFull()
    {
        if (m_buffer.size() >= ChunkSize)
            Flush();
    }
    void Flush()
    {
        if (m_strError.isEmpty() && !m_buffer.isEmpty() && m_out.write(m_buffer) != m_buffer.size()) {
            m_strError = m_out.errorString();
            if (m_strError.isEmpty())
                m_strError = QStringLiteral("the output took no more data");
        }
        m_buffer.clear();
    }

    QByteArray m_buffer;

private:
    QIODevice& m_out;
    QString m_strError;
};

} // namespace Twinora::Tracelist
