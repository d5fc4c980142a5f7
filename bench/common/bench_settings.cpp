// How much a settings read costs now that every read looks at the file afresh (so that programs
// see each other's writes), against a QSettings object kept open, which never looks again.
// Prints nanoseconds per call and the ratio. Runs in a temporary XDG_CONFIG_HOME.

#include "common/CSettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

using namespace Twinora;

namespace {

template <typename TFunction> double NanosecondsPerCall(int nCalls, TFunction&& function)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < nCalls; ++i)
        function(i);
    return double(timer.nsecsElapsed()) / nCalls;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);

    CSettingsStore store;
    // A file of realistic size: every value Twinora Options writes.
    for (const CSettingRef& ref : AllUserSettings()) {
        if (const auto* ppKey = std::get_if<const CIntKey*>(&ref))
            store.WriteProfileInt(**ppKey, (*ppKey)->m_nDefault);
        else
            store.WriteProfileString(*std::get<const CStringKey*>(ref), QStringLiteral("file,ftp,mailto"));
    }

    constexpr int kReads = 20000;
    constexpr int kWrites = 500;
    volatile int nSink = 0;

    const double fStoreRead = NanosecondsPerCall(
        kReads, [&](int) { nSink = nSink + store.GetProfileInt(Keys::Tracelist::FastTracking); });
    const double fStringRead = NanosecondsPerCall(
        kReads, [&](int) { nSink = nSink + int(store.GetProfileString(Keys::Tracelist::Filters).size()); });

    QSettings open(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quenrow"),
                   QStringLiteral("Twinora"));
    const double fOpenRead = NanosecondsPerCall(
        kReads, [&](int) { nSink = nSink + open.value(QStringLiteral("Tracelist/FastTracking")).toInt(); });

    const double fWrite = NanosecondsPerCall(
        kWrites, [&](int i) { store.WriteProfileInt(Keys::Tracelist::OptionsChanged, i & 1); });

    std::printf("settings file: %lld bytes, %zu values\n", QFileInfo(CSettingsStore::FileName()).size(),
                AllUserSettings().size());
    std::printf("store int read (file unchanged)      %9.0f ns\n", fStoreRead);
    std::printf("store string read (file unchanged)   %9.0f ns\n", fStringRead);
    std::printf("baseline: QSettings kept open, read  %9.0f ns\n", fOpenRead);
    std::printf("ratio store read / baseline          %9.1f x\n", fStoreRead / fOpenRead);
    std::printf("store write (one value, atomic save) %9.0f ns\n", fWrite);
    return 0;
}
