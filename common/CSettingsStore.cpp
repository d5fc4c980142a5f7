#include "common/CSettingsStore.h"

#include "common/Logging.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <memory>
#include <optional>

namespace Twinora {

namespace {

QLatin1StringView L1(const char* sz)
{
    return QLatin1StringView(sz);
}

// A fresh object for every access: QSettings then looks at the file again (its size and time
// stamp) and rereads it when another program has written it since. An error status also stays
// with the object that saw it, so a mended file is usable at the next access.
std::unique_ptr<QSettings> OpenUserSettings()
{
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                QStringLiteral("Quenrow"), QStringLiteral("Twinora"));
    // A missing per-user value gives the reader's default, never a value of the system file.
    settings->setFallbacksEnabled(false);
    return settings;
}

std::optional<int> ToInt(const QVariant& value)
{
    if (!value.isValid() || value.typeId() == QMetaType::QStringList)
        return std::nullopt;
    bool bOk = false;
    const int n = value.toString().toInt(&bOk, 10);
    return bOk ? std::optional<int>(n) : std::nullopt;
}

QString ToText(const QVariant& value)
{
    // An unquoted text with commas in a hand-edited file comes back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

// Qt's reader skips what it cannot make sense of, and a later write would save only what it
// kept. Qt reports a damaged file only to the one QSettings object that parsed it (the others
// share its cached parse), so the store looks at the file itself: text that is not UTF-8 (a
// UTF-16 or binary file, say) or a section header without its "]" cannot be parsed.
QSettings::Status FileStatus(const QSettings& settings)
{
    if (settings.status() != QSettings::NoError)
        return settings.status();
    QFile file(settings.fileName());
    if (!file.exists())
        return QSettings::NoError;
    if (!file.open(QIODevice::ReadOnly))
        return QSettings::AccessError;
    const QByteArray data = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString strText = decoder(data);
    if (decoder.hasError())
        return QSettings::FormatError;
    const QList<QByteArray> lines = data.split('\n');
    for (const QByteArray& rawLine : lines) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[') && !line.contains(']'))
            return QSettings::FormatError;
    }
    return QSettings::NoError;
}

// Other processes' QSettings reread the file when its size or its time stamp (in milliseconds)
// has changed. File times advance in clock ticks of a few milliseconds, so a write of the same
// size in the same tick as the one before would go unseen until the next change: every write
// moves the time stamp on by at least a millisecond.
void MakeChangeVisible(const QString& strFileName, const QDateTime& before)
{
    if (!before.isValid())
        return;
    QFile file(strFileName);
    const QDateTime after = QFileInfo(file).lastModified().toUTC();
    if (after.isValid() && after <= before && file.open(QIODevice::ReadWrite))
        file.setFileTime(before.addMSecs(1), QFileDevice::FileModificationTime);
}

const char* StatusText(QSettings::Status status)
{
    switch (status) {
    case QSettings::NoError:
        return "no error";
    case QSettings::AccessError:
        return "cannot be read";
    case QSettings::FormatError:
        return "cannot be parsed";
    }
    return "unknown error";
}

} // namespace

QString CSettingsStore::FileName()
{
    return OpenUserSettings()->fileName();
}

void CSettingsStore::Warn(const QSettings& settings, QSettings::Status status, const QString& strWhat) const
{
    qCWarning(lcSettings, "The settings file %s %s: %s", qUtf8Printable(settings.fileName()),
              StatusText(status), qUtf8Printable(strWhat));
}

bool CSettingsStore::UsableForRead(const QSettings& settings) const
{
    const QSettings::Status status = FileStatus(settings);
    if (status != m_eLastStatus && status != QSettings::NoError)
        Warn(settings, status, QStringLiteral("the defaults are used"));
    m_eLastStatus = status;
    return status == QSettings::NoError;
}

int CSettingsStore::GetProfileInt(const CIntKey& key) const
{
    const auto pSettings = OpenUserSettings();
    QSettings& settings = *pSettings;
    if (!UsableForRead(settings))
        return key.m_nDefault;
    settings.beginGroup(L1(key.m_szSection));
    return ToInt(settings.value(L1(key.m_szName))).value_or(key.m_nDefault);
}

QString CSettingsStore::GetProfileString(const CStringKey& key) const
{
    return GetProfileString(key, L1(key.m_szDefault));
}

QString CSettingsStore::GetProfileString(const CStringKey& key, const QString& strDefault) const
{
    const auto pSettings = OpenUserSettings();
    QSettings& settings = *pSettings;
    if (!UsableForRead(settings))
        return strDefault;
    settings.beginGroup(L1(key.m_szSection));
    const QVariant value = settings.value(L1(key.m_szName));
    return value.isValid() ? ToText(value) : strDefault;
}

void CSettingsStore::WriteProfileInt(const CIntKey& key, int nValue)
{
    Write(key.m_szSection, key.m_szName, nValue);
}

void CSettingsStore::WriteProfileString(const CStringKey& key, const QString& strValue)
{
    Write(key.m_szSection, key.m_szName, strValue);
}

void CSettingsStore::Write(const char* szSection, const char* szName, const QVariant& value)
{
    const auto pSettings = OpenUserSettings();
    QSettings& settings = *pSettings;
    // QSettings would write back only what it could parse: a damaged file would lose the rest.
    const QSettings::Status status = FileStatus(settings);
    if (status != QSettings::NoError) {
        Warn(settings, status, QStringLiteral("%1/%2 is not written").arg(L1(szSection), L1(szName)));
        return;
    }
    const QDateTime before = QFileInfo(settings.fileName()).lastModified().toUTC();
    settings.beginGroup(L1(szSection));
    settings.setValue(L1(szName), value);
    settings.endGroup();
    settings.sync();
    MakeChangeVisible(settings.fileName(), before);
    if (settings.status() != QSettings::NoError)
        Warn(settings, settings.status(),
             QStringLiteral("%1/%2 could not be written").arg(L1(szSection), L1(szName)));
}

QString CSettingsStore::SystemFileName()
{
    const QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    const QString dir = dirs.isEmpty() ? QStringLiteral("/etc/xdg") : dirs.first();
    return dir + QStringLiteral("/Quenrow/Twinora.conf");
}

int CSettingsStore::ReadLanguage()
{
    const CIntKey& key = Keys::Machine::Language;
    QSettings settings(SystemFileName(), QSettings::IniFormat);
    if (FileStatus(settings) != QSettings::NoError)
        return key.m_nDefault;
    return ToInt(settings.value(L1(key.m_szName))).value_or(key.m_nDefault);
}

} // namespace Twinora
