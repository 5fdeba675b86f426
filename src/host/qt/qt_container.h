// SPDX-License-Identifier: MIT
// A container of windowless controls on any QWidget: it paints the background and picture into
// a back-buffer, lets each control paint into a device context over it, and forwards the mouse.
#pragma once

#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/memory_ledger.h"
#include "host/placed_sites.h"
#include "host/property_bag.h"
#include "host/qt/qt_site.h"
#include "host/qt/qt_timer_loop.h"
#include "host/qt/windowless_layer.h"
#include "host/scale.h"
#include "host/transfer_limits.h"
#include "host/values.h"

namespace quillmere::host::qt {

class ImageBox;

// The most pixels a side of a form, a frame, a picture box, an image box or a control: a
// back-buffer of a quarter of the default shared memory budget.
constexpr int kMaxElementSidePx = 16384;

// A host colour (system colours through the platform table) as a Qt colour.
QColor ToQColor(OleColor color);

// Attaches to a widget (a form, a frame, a picture box, or any QWidget of another program) by an
// event filter, and takes over its painting: on each paint the dirty area of the back-buffer gets
// the background colour (or the widget's palette), the picture at 0, 0 unscaled and the
// widget's decoration, then every windowless layer over it in placing order (image boxes and
// control sites), each clipped to its own rectangle so that transparent pixels show what lies
// beneath; then the buffer goes to the screen. Child widgets (buttons, check boxes) lie above.
// Positions are pixels of the widget. The container has its own window handle on the loop, so
// destroying it ends its controls' timers with them. The back-buffer counts in the process's
// shared memory ledger beside the controls' loads; a surface whose buffer the ledger has no room
// for shows its background only, until a later paint finds the room.
class QtContainer final : public QObject {
public:
    // Borrows both; the loop must outlive the container, the container must not outlive surface.
    QtContainer(QWidget& surface, QtTimerLoop& loop, ContainerUnit unit);
    // Terminates every control and destroys its site (a site still in a call is handed to the
    // loop until the call returns), then gives up the window and with it every timer on it.
    ~QtContainer() override;

    QWidget& Surface() const { return *Surface_; }
    QtTimerLoop& Loop() const { return Loop_; }
    platform::HWND Window() const { return Window_; }
    ContainerUnit Unit() const { return Unit_; }
    void SetUnit(ContainerUnit unit) { Unit_ = unit; }
    bool UserMode() const { return UserMode_; }
    void SetUserMode(bool runMode) { UserMode_ = runMode; }

    // nullopt: the surface's own palette shows.
    void SetBackColor(std::optional<OleColor> color);
    std::optional<OleColor> BackColor() const { return BackColor_; }
    void SetPicture(QImage picture);
    const QImage& Picture() const { return Picture_; }
    // Draws what belongs to the widget itself (a frame's border and title) over the background.
    std::function<void(QPainter&)> PaintDecoration;

    using ControlFactory = std::function<std::unique_ptr<WindowlessControl>(HostServices&)>;
    // Makes a site at rectPx, constructs the control on it, delivers Initialize and, with a bag,
    // ReadProperties, then asks for its first paint.
    QtSite& Place(const ControlFactory& make, const QRect& rectPx, PropertyBag* savedSettings = nullptr);
    template <class Control>
    Control& Place(const QRect& rectPx, PropertyBag* savedSettings = nullptr) {
        QtSite& site = Place([](HostServices& host) { return std::make_unique<Control>(host); },
                             rectPx, savedSettings);
        return static_cast<Control&>(*site.Control());
    }
    // The site of a placed control (or one removed but not yet destroyed); nullptr otherwise.
    QtSite* SiteOf(const WindowlessControl& control) const;
    // Terminates the control and destroys it and its site, later when a call into it is on the
    // stack. Harmless for a control not placed here.
    void Remove(const WindowlessControl& control);
    const std::vector<std::unique_ptr<QtSite>>& Sites() const { return Sites_.All(); }

    // An image box (a picture drawn stretched to its rectangle), painted in placing order.
    ImageBox& AddImageBox(const QRect& rectPx);

    // ---- For the sites
    // Repaints the part of the widget under rectPx, from the event loop.
    void Update(const QRect& rectPx);
    QNetworkAccessManager& Network();
    // The stall limit, deadline and minimum rate of its controls' downloads; a change applies to
    // the downloads that start afterwards.
    const TransferLimits& DownloadLimits() const { return DownloadLimits_; }
    void SetDownloadLimits(const TransferLimits& limits) { DownloadLimits_ = limits; }
    void PointerChanged(const QtSite& site);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Paint(const QRegion& region);
    // A buffer of the surface's size, counted in the ledger; false when there is none.
    bool FitBuffer();
    void PaintBackground(QPainter& painter, const QRect& rect);
    QtSite* SiteAt(const QPoint& point) const;
    bool MouseEvent(QEvent* event);
    void ShowCursorOf(const QtSite* site);
    void ScheduleSweep();

    QPointer<QWidget> Surface_;
    QtTimerLoop& Loop_;
    platform::HWND Window_;
    ContainerUnit Unit_;
    bool UserMode_ = true;
    std::optional<OleColor> BackColor_;
    QImage Picture_;
    QImage Buffer_;
    std::optional<platform::MemoryLedger::Reservation> BufferMemory_;
    PlacedSites<QtSite> Sites_;
    std::vector<std::unique_ptr<ImageBox>> ImageBoxes_;
    std::vector<WindowlessLayer*> Layers_;  // placing order: image boxes and sites
    QtSite* Captured_ = nullptr;            // the site that took the mouse button down
    const QtSite* Hovered_ = nullptr;
    std::unique_ptr<QNetworkAccessManager> Network_;
    TransferLimits DownloadLimits_;
};

}  // namespace quillmere::host::qt
