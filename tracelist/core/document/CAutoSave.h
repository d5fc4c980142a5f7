#pragma once

#include "tracelist/core/document/CAutoSaveRule.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace Twinora::Tracelist {

class CTracelistDoc;

// Saves a modified document to its file on its own, as CAutoSaveRule says when, so that a crash,
// a kill or a power cut loses at most the last minute of captures. The write is the document's
// background save: a child process forked with the forest as it is writes it to disk,
// crash-safe, while this thread holds only for the fork; the document is unmodified from then on
// (a closing save or question then behaves as after a save). A failed write leaves the file as it was, is
// logged, and is tried again a bound later.
//
// Nothing is saved until a file is set, nor while MayWrite says no (a damaged history refused
// at start is never replaced by what is shown instead); Busy holds a due save back.
class CAutoSave final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAutoSave)

public:
    using NowFunction = std::function<CAutoSaveRule::TimePoint()>;

    // The rule's bound: CAutoSaveRule::kBound, or shorter when TWINORA_TRACELIST_AUTOSAVE_MS
    // names a number of milliseconds below it (for tests of the real programs, which cannot
    // wait a minute). It is never made longer.
    static CAutoSaveRule::Duration BoundFromEnvironment();

    // The clock defaults to the steady clock.
    explicit CAutoSave(CTracelistDoc& doc, CAutoSaveRule rule = CAutoSaveRule(BoundFromEnvironment()),
                       NowFunction now = {}, QObject* pParent = nullptr);
    ~CAutoSave() override;

    // The file saved to; empty saves nothing.
    void SetFile(const QString& strPath);
    void SetMayWrite(std::function<bool()> mayWrite) { m_mayWrite = std::move(mayWrite); }
    void SetBusy(std::function<bool()> busy) { m_busy = std::move(busy); }

    const CAutoSaveRule& Rule() const { return m_rule; }
    bool IsScheduled() const { return m_timer.isActive(); }

private:
    void OnModifiedChanged(bool bModified);
    bool MayWrite() const;
    void Schedule();
    void Save();
    void OnWritten();

    CTracelistDoc& m_doc;
    CAutoSaveRule m_rule;
    NowFunction m_now;
    QString m_strPath;
    std::function<bool()> m_mayWrite;
    std::function<bool()> m_busy;
    QTimer m_timer;
};

} // namespace Twinora::Tracelist
