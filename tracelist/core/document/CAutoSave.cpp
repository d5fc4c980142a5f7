#include "tracelist/core/document/CAutoSave.h"

#include "common/Logging.h"
#include "tracelist/core/document/CTracelistDoc.h"

#include <algorithm>

namespace Twinora::Tracelist {

CAutoSaveRule::Duration CAutoSave::BoundFromEnvironment()
{
    bool bNumber = false;
    const int nMilliseconds = qEnvironmentVariableIntValue("TWINORA_TRACELIST_AUTOSAVE_MS", &bNumber);
    if (!bNumber || nMilliseconds <= 0)
        return CAutoSaveRule::kBound;
    return std::min(CAutoSaveRule::Duration(nMilliseconds), CAutoSaveRule::kBound);
}

CAutoSave::CAutoSave(CTracelistDoc& doc, CAutoSaveRule rule, NowFunction now, QObject* pParent)
    : QObject(pParent), m_doc(doc), m_rule(rule), m_now(std::move(now))
{
    if (!m_now)
        m_now = [] { return CAutoSaveRule::Clock::now(); };
    m_timer.setSingleShot(true);
    // A save due in a minute need not be exact to the millisecond.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CAutoSave::Schedule);
    m_doc.SetModifiedObserver([this](bool bModified) { OnModifiedChanged(bModified); });
}

CAutoSave::~CAutoSave()
{
    m_doc.SetModifiedObserver({});
    // The write under way finishes (it is never cut short) before this object goes; its
    // queued notice goes with the object.
    m_doc.FinishBackgroundSave();
}

void CAutoSave::SetFile(const QString& strPath)
{
    m_strPath = strPath;
    m_rule.Saved();
    m_timer.stop();
    // Changes made before there was a file count from now.
    if (m_doc.IsModified())
        OnModifiedChanged(true);
}

bool CAutoSave::MayWrite() const
{
    return !m_strPath.isEmpty() && (!m_mayWrite || m_mayWrite());
}

void CAutoSave::OnModifiedChanged(bool bModified)
{
    if (!bModified) {
        m_rule.Saved();
        m_timer.stop();
        return;
    }
    if (!MayWrite())
        return;
    m_rule.Changed(m_now());
    Schedule();
}

void CAutoSave::Schedule()
{
    const CAutoSaveRule::CDecision decision = m_rule.Decide(m_now(), m_busy && m_busy());
    switch (decision.eAction) {
    case CAutoSaveRule::EAction::Idle:
        m_timer.stop();
        break;
    case CAutoSaveRule::EAction::Wait:
        m_timer.start(decision.wait);
        break;
    case CAutoSaveRule::EAction::Save:
        Save();
        break;
    }
}

void CAutoSave::Save()
{
    if (!m_doc.IsModified() || !MayWrite()) {
        m_rule.Saved();
        m_timer.stop();
        return;
    }
    // The previous write still on its way (a slow disk): this one follows it.
    if (m_doc.IsBackgroundSaving()) {
        m_timer.start(CAutoSaveRule::kPostponePeriod);
        return;
    }
    // From the writing thread: the outcome is collected on this object's thread. This object
    // outlives the write (its destructor waits for it), and the notice dies with it.
    const bool bStarted = m_doc.StartBackgroundSave(
        m_strPath, [this] { QMetaObject::invokeMethod(this, &CAutoSave::OnWritten, Qt::QueuedConnection); });
    if (!bStarted) {
        qCWarning(lcTracelist, "%s; trying again later", qUtf8Printable(m_doc.ErrorString()));
        m_rule.Failed(m_now());
        Schedule();
    }
}

void CAutoSave::OnWritten()
{
    // A failure marks the document modified again, which schedules the next try.
    m_doc.FinishBackgroundSave();
}

} // namespace Twinora::Tracelist
