#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>

class QScreen;

namespace Twinora {

class CX11Docks;

// One display as the programs lay windows out on it, in Qt's device-independent pixels.
struct CDisplay
{
    QString m_strName;
    // The display's full rectangle.
    QRect m_rcMonitor;
    // The part of it that docks and panels leave to windows; null when they cover all of it.
    QRect m_rcWork;
    bool m_bPrimary = false;

    bool operator==(const CDisplay&) const = default;
};

// The displays of the desktop, in Qt's enumeration order (QGuiApplication::screens()), kept up to
// date. On X11 the work areas are computed from the docks' struts, because Qt 6.4 reports each
// display's full rectangle there as its available geometry; elsewhere they are Qt's.
class CDisplays final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDisplays)

public:
    // Reads the displays at once; needs a QGuiApplication.
    explicit CDisplays(QObject* pParent = nullptr);
    ~CDisplays() override;

    const QList<CDisplay>& Displays() const { return m_displays; }

    // Whether the work areas come from the docks' struts rather than from Qt.
    bool ComputesWorkAreas() const { return m_spDocks != nullptr; }

    // Reads the displays again now and reports a change. A change of displays, of their
    // geometry or of a dock is picked up on its own shortly after it happens.
    void Refresh();

Q_SIGNALS:
    // The displays, a work area or the primary display changed; Displays() has the new list.
    void DisplaysChanged();

private:
    void Watch(QScreen* pScreen);
    QList<CDisplay> Read();

    QList<CDisplay> m_displays;
    std::unique_ptr<CX11Docks> m_spDocks;
    // One reading for a burst of changes: a new display alone reports itself, its geometry and
    // its available geometry, and a dock is added to the client list and then gets its struts.
    QTimer m_refreshTimer;
};

} // namespace Twinora
