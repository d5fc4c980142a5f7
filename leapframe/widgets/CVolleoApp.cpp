#include "leapframe/widgets/CVolleoApp.h"

#include "browser/IBrowserHost.h"
#include "common/Languages.h"
#include "common/SessionBus.h"
#include "common/desktop/CDisplays.h"
#include "common/widgets/CMessageBox.h"
#include "leapframe/core/CVolleoDlg.h"
#include "leapframe/core/CVolleoDlgAutoProxy.h"
#include "leapframe/core/LeapframeTexts.h"
#include "leapframe/widgets/CLeapframePrompts.h"

#include <QDBusConnection>

namespace Twinora::Leapframe {

CVolleoApp::CVolleoApp(std::unique_ptr<Browser::IBrowserHost> pHost) : m_pHost(std::move(pHost)) {}

CVolleoApp::~CVolleoApp()
{
    if (m_bOnBus)
        WithdrawFromSessionBus(QLatin1StringView(CVolleoDlgAutoProxy::kService));
    // The proxy and the controller point at each other; either may go first.
    m_pProxy.reset();
    m_pDlg.reset();
}

void CVolleoApp::InitInstance()
{
    m_nLangOffset = SelectLanguage(EProgram::Leapframe);
    m_texts.Load(CStringTable::ResourceFolder(EProgram::Leapframe), EProgram::Leapframe);
    CMessageBox::SetButtonTexts(m_texts, m_nLangOffset, kIdsOk, 0, kIdsYes, kIdsNo);
    m_pDisplays = std::make_unique<CDisplays>();
    m_pPrompts = std::make_unique<CLeapframePrompts>();
    m_pDlg = std::make_unique<CVolleoDlg>(*m_pHost, *m_pPrompts, m_texts, [this] {
        QList<QRect> workAreas;
        for (const CDisplay& display : m_pDisplays->Displays())
            workAreas.append(display.m_rcWork);
        return workAreas;
    });
    // On the bus before the pair is made: a client that started Leapframe on demand is waiting
    // for the name.
    m_pProxy = std::make_unique<CVolleoDlgAutoProxy>(m_pDlg.get(), QDBusConnection::sessionBus());
    m_bOnBus = PublishOnSessionBus(QLatin1StringView(CVolleoDlgAutoProxy::kService),
                                   {{QLatin1StringView(CVolleoDlgAutoProxy::kPath), m_pProxy.get()}});
    m_pDlg->OnInitDialog(m_nLangOffset);
}

} // namespace Twinora::Leapframe
