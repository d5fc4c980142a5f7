#include "common/CStringTable.h"

#include "common/Languages.h"
#include "common/Logging.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

namespace Twinora {

namespace {

bool Unescape(QStringView text, QString& strOut)
{
    strOut.clear();
    strOut.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\') {
            strOut += c;
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i].unicode()) {
        case u't':
            strOut += u'\t';
            break;
        case u'n':
            strOut += u'\n';
            break;
        case u'r':
            strOut += u'\r';
            break;
        case u'\\':
            strOut += u'\\';
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

bool CStringTable::ParseFile(const QByteArray& data, CEntries& entries, QString& strError)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString strText = decoder(data);
    if (decoder.hasError()) {
        strError = QStringLiteral("the file is not valid UTF-8");
        return false;
    }

    int nLine = 0;
    for (QStringView line : QStringView(strText).split(u'\n')) {
        ++nLine;
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;

        const qsizetype nEquals = line.indexOf(u'=');
        bool bOk = false;
        const int nId = nEquals > 0 ? line.left(nEquals).trimmed().toInt(&bOk, 10) : 0;
        if (!bOk || nId < 0) {
            strError = QStringLiteral("line %1: expected \"id = text\"").arg(nLine);
            return false;
        }
        QStringView value = line.mid(nEquals + 1);
        if (value.startsWith(u' '))
            value = value.mid(1);
        QString strValue;
        if (!Unescape(value, strValue)) {
            strError = QStringLiteral("line %1: a backslash must be followed by t, n, r or another backslash")
                           .arg(nLine);
            return false;
        }
        if (entries.contains(nId)) {
            strError = QStringLiteral("line %1: id %2 appears twice").arg(nLine).arg(nId);
            return false;
        }
        entries.insert(nId, strValue);
    }
    return true;
}

QString CStringTable::ResourceFolder(EProgram program)
{
    return QStringLiteral(":/texts/") + ProgramResourceName(program);
}

bool CStringTable::AddFile(const QString& strPath, int nOffset)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        AddError(QStringLiteral("%1: %2").arg(strPath, file.errorString()));
        return false;
    }
    CEntries entries;
    QString strError;
    const bool bParsed = ParseFile(file.readAll(), entries, strError);
    if (!bParsed)
        AddError(QStringLiteral("%1: %2").arg(strPath, strError));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const int nId = it.key() + nOffset;
        if (m_texts.contains(nId)) {
            AddError(QStringLiteral("%1: id %2 falls on id %3, which another file already holds")
                         .arg(strPath)
                         .arg(it.key())
                         .arg(nId));
            return false;
        }
        m_texts.insert(nId, it.value());
    }
    return bParsed;
}

void CStringTable::AddError(const QString& strError)
{
    if (!m_strError.isEmpty())
        m_strError += u'\n';
    m_strError += strError;
}

bool CStringTable::Load(const QString& strFolder, EProgram program)
{
    m_strError.clear();
    bool bOk = true;
    for (const CLanguageInfo& language : AllLanguages()) {
        const QString strPath =
            strFolder + u'/' + QLatin1StringView(language.m_szCode) + QStringLiteral(".txt");
        if (QFile::exists(strPath))
            bOk = AddFile(strPath, LanguageOffset(program, language)) && bOk;
    }
    const QString strUntranslated = strFolder + QStringLiteral("/untranslated.txt");
    if (QFile::exists(strUntranslated))
        bOk = AddFile(strUntranslated, 0) && bOk;
    if (!bOk)
        qCWarning(lcTexts, "%s", qUtf8Printable(m_strError));
    return bOk;
}

} // namespace Twinora
