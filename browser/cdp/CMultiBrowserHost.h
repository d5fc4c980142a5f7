#pragma once

#include "browser/IBrowserHost.h"

#include <memory>
#include <vector>

namespace Twinora::Browser {

// Several browsers seen as one: the suite's own, and a browser the user started with remote
// debugging (the Browser/RemoteDebugging setting). Windows of all are listed and reported; new
// windows open in the first, the suite's.
class CMultiBrowserHost final : public IBrowserHost
{
    Q_OBJECT

public:
    explicit CMultiBrowserHost(std::vector<std::unique_ptr<IBrowserHost>> hosts);

    QList<CWindowRef> Windows() const override;
    // Connected while any of them is.
    bool IsConnected() const override;
    CCreateRequestId CreateWindow(const CCreateWindow& request) override;
    QString errorString() const override;

    // The programs' way to the browsers: the suite's (through its host, which CreateWindow starts
    // when none runs, with hostArguments such as --headless), plus the one the setting names.
    static std::unique_ptr<CMultiBrowserHost> ForPrograms(const QStringList& hostArguments = {});

private:
    std::vector<std::unique_ptr<IBrowserHost>> m_hosts;
};

} // namespace Twinora::Browser
