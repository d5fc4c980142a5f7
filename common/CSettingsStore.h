#pragma once

#include "common/SettingsKeys.h"

#include <QSettings>
#include <QString>

namespace Twinora {

// The suite's one per-user settings store, shared by all five programs: the file of
// QSettings(NativeFormat, UserScope, "Quenrow", "Twinora"), one group per section.
//
// Every read goes to the file afresh, so programs running at the same time see each other's
// writes at their next read, and every write is a single value written at once. A value that is
// missing or not a number gives the reader's default, and defaults are never written back.
//
// A file that cannot be read or parsed gives the defaults and one warning; writes to it are
// refused, because writing would replace what is in it with the few values that could be read.
class CSettingsStore final
{
public:
    CSettingsStore() = default;

    int GetProfileInt(const CIntKey& key) const;
    QString GetProfileString(const CStringKey& key) const;
    // For keys whose default is a text of the reader's string table.
    QString GetProfileString(const CStringKey& key, const QString& strDefault) const;

    void WriteProfileInt(const CIntKey& key, int nValue);
    void WriteProfileString(const CStringKey& key, const QString& strValue);

    // The path of the per-user file (it need not exist).
    static QString FileName();

    // The machine-wide language identifier: "Language" at the top of the system-scope file
    // (the first folder of XDG_CONFIG_DIRS, else /etc/xdg). Missing, unreadable or not a
    // number gives 1033.
    static int ReadLanguage();
    static QString SystemFileName();

private:
    bool UsableForRead(const QSettings& settings) const;
    void Write(const char* szSection, const char* szName, const QVariant& value);
    void Warn(const QSettings& settings, QSettings::Status status, const QString& strWhat) const;

    // So that a broken file is reported once, not at every read.
    mutable QSettings::Status m_eLastStatus = QSettings::NoError;
};

} // namespace Twinora
