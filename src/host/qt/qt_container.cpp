// SPDX-License-Identifier: MIT
// Paints a container's background and its windowless layers through a back-buffer, and routes
// mouse input, cursors and tool tips to the control under the pointer.
#include "host/qt/qt_container.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

#include "host/color_translation.h"
#include "host/qt/image_box.h"

namespace quillmere::host::qt {
namespace {

// A removed control still in use (a modal dialog of it is open) is looked at again this often.
constexpr int kRetrySweepMs = 20;

// The host's mouse button codes, one bit a button; a button the host has no code for adds none.
int16_t ButtonsOf(Qt::MouseButtons buttons) {
    // Codes add up: left and right held together give 1 | 2 = 3.
    int16_t codes = 0;
    if (buttons & Qt::LeftButton) codes |= 1;
    if (buttons & Qt::RightButton) codes |= 2;
    if (buttons & Qt::MiddleButton) codes |= 4;
    return codes;
}

// Built the same way: Ctrl with Alt gives 2 | 4 = 6, and other modifiers add nothing.
int16_t ShiftOf(Qt::KeyboardModifiers modifiers) {
    int16_t codes = 0;
    if (modifiers & Qt::ShiftModifier) codes |= 1;
    if (modifiers & Qt::ControlModifier) codes |= 2;
    if (modifiers & Qt::AltModifier) codes |= 4;
    return codes;
}

}  // namespace

QColor ToQColor(OleColor color) {
    const platform::COLORREF c = TranslateOleColor(color);
    // Red is in the lowest byte: 0x0080FF gives red 255, green 128, blue 0.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QtContainer::QtContainer(QWidget& surface, QtTimerLoop& loop, ContainerUnit unit)
    : Surface_(&surface), Loop_(loop), Window_(loop.CreateWindow()), Unit_(unit) {
    // As an event filter the container sees the surface's events before the widget does. Mouse
    // tracking makes moves arrive with no button down, which the hover cursor needs.
    surface.installEventFilter(this);
    surface.setMouseTracking(true);
}

QtContainer::~QtContainer() {
    if (Surface_) Surface_->removeEventFilter(this);
    // The layers, capture and hover are emptied before any control is terminated, so nothing a
    // control sets off meanwhile can reach a site through them.
    Layers_.clear();
    Captured_ = nullptr;
    Hovered_ = nullptr;
    for (std::unique_ptr<QtSite>& site : Sites_.TakePlaced()) {
        site->Terminate();
        site->Detach();
        // A site whose code may still be on the call stack has to outlive that call, so the loop
        // takes it over. The other sites are destroyed when this for loop ends.
        if (site->InCall() || Loop_.Dispatching()) Loop_.KeepUntilFree(std::move(site));
    }
    Loop_.KeepUntilFree(Sites_.TakeRemoved());
    Loop_.DestroyWindow(Window_);
}

void QtContainer::SetBackColor(std::optional<OleColor> color) {
    BackColor_ = color;
    if (Surface_) Surface_->update();
}

void QtContainer::SetPicture(QImage picture) {
    Picture_ = std::move(picture);
    if (Surface_) Surface_->update();
}

QtSite& QtContainer::Place(const ControlFactory& make, const QRect& rectPx, PropertyBag* savedSettings) {
    QtSite& site = Sites_.Add(std::make_unique<QtSite>(*this, rectPx));
    Layers_.push_back(&site);
    // The control is made after its site is listed, so it is constructed with the site in place.
    // Being last in Layers_, it is painted on top and hit-tested first.
    site.Attach(make(site), savedSettings);
    Update(site.Area());
    return site;
}

QtSite* QtContainer::SiteOf(const WindowlessControl& control) const { return Sites_.Find(control); }

void QtContainer::Remove(const WindowlessControl& control) {
    // The callback cuts the container's own ties to the site before detaching it: the paint list,
    // the mouse capture and the hover cursor. The site object may live on until a sweep.
    Sites_.Remove(control, Loop_.Dispatching(), [&](QtSite& site) {
        std::erase(Layers_, static_cast<WindowlessLayer*>(&site));
        if (Captured_ == &site) Captured_ = nullptr;
        if (Hovered_ == &site) ShowCursorOf(nullptr);
        if (site.Visible()) Update(site.Area());
        site.Detach();
    });
    if (Sites_.HasRemoved()) ScheduleSweep();
}

void QtContainer::ScheduleSweep() {
    // A zero timer runs once control is back in the event loop. If a removed site is still in use
    // then, the next try waits kRetrySweepMs instead of spinning. With this as the context object,
    // destroying the container cancels the timers.
    QTimer::singleShot(0, this, [this] {
        Sites_.Sweep(Loop_.Dispatching());
        if (Sites_.HasRemoved()) QTimer::singleShot(kRetrySweepMs, this, [this] { ScheduleSweep(); });
    });
}

ImageBox& QtContainer::AddImageBox(const QRect& rectPx) {
    // Held by pointer, so the entry in Layers_ and the returned reference stay valid when the
    // vector grows.
    ImageBoxes_.push_back(std::make_unique<ImageBox>(*this, rectPx));
    Layers_.push_back(ImageBoxes_.back().get());
    Update(rectPx);
    return *ImageBoxes_.back();
}

void QtContainer::Update(const QRect& rectPx) {
    if (Surface_ && !rectPx.isEmpty()) Surface_->update(rectPx);
}

QNetworkAccessManager& QtContainer::Network() {
    if (!Network_) Network_ = std::make_unique<QNetworkAccessManager>();
    return *Network_;
}

bool QtContainer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Surface_) return false;
    switch (event->type()) {
        case QEvent::Paint:
            Paint(static_cast<QPaintEvent*>(event)->region());
            // True stops the event here, so the widget's own paintEvent does not run.
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return MouseEvent(event);
        case QEvent::Leave:
            // While a button is held the captured control keeps its cursor, even with the pointer
            // outside the surface.
            if (!Captured_) ShowCursorOf(nullptr);
            return false;
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            const QtSite* site = SiteAt(help->pos());
            if (!site || site->ToolTip.isEmpty()) return false;
            // The site's area is passed so that the tip goes away when the pointer leaves the
            // control.
            QToolTip::showText(help->globalPos(), site->ToolTip, Surface_, site->Area());
            return true;
        }
        default:
            return false;
    }
}

void QtContainer::Paint(const QRegion& region) {
    // A minimised window shows nothing; its controls get no paints until it is restored.
    if (Surface_->window()->isMinimized()) return;
    QPainter screen(Surface_);
    if (!FitBuffer()) {
        // With no buffer, only the background is painted, straight to the screen, and the layers
        // are left out.
        for (const QRect& dirty : region) PaintBackground(screen, dirty);
        return;
    }
    for (const QRect& dirtyRect : region) {
        const QRect dirty = dirtyRect.intersected(Buffer_.rect());
        if (dirty.isEmpty()) continue;
        {
            // Scoped so that this painter ends before a layer opens its own; an image takes one
            // active painter at a time.
            QPainter painter(&Buffer_);
            PaintBackground(painter, dirty);
        }
        // A paint may remove controls, so each layer is checked to be still there at its turn.
        const std::vector<WindowlessLayer*> layers = Layers_;
        for (WindowlessLayer* layer : layers) {
            if (std::find(Layers_.begin(), Layers_.end(), layer) == Layers_.end()) continue;
            if (layer->Shown() && layer->Area().intersects(dirty)) layer->PaintOnto(Buffer_, dirty);
        }
        // Only the finished rectangle reaches the screen, so no half-painted state shows.
        screen.drawImage(dirty.topLeft(), Buffer_, dirty);
    }
}

bool QtContainer::FitBuffer() {
    const QSize size = Surface_->size();
    if (Buffer_.size() == size && !Buffer_.isNull()) return true;
    // The old buffer and its reservation go first, so both sizes are not counted against the
    // budget at once.
    Buffer_ = QImage();
    BufferMemory_.reset();
    if (size.isEmpty()) return false;
    // Four bytes a pixel in RGB32: 800 x 600 reserves 1,920,000 bytes. The factors are widened
    // first so the product cannot overflow an int.
    const uint64_t bytes = uint64_t(size.width()) * uint64_t(size.height()) * 4;
    BufferMemory_ = platform::MemoryLedger::Reserve(platform::ProcessMemoryLedger(), bytes);
    if (!BufferMemory_) return false;
    Buffer_ = QImage(size, QImage::Format_RGB32);
    // Gives the reservation back when the allocation fails; the null buffer makes the next paint
    // try again.
    if (Buffer_.isNull()) BufferMemory_.reset();
    return !Buffer_.isNull();
}

void QtContainer::PaintBackground(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setFont(Surface_->font());  // an image knows no widget's font; decorations measure with this one
    painter.setClipRect(rect);
    if (BackColor_) {
        painter.fillRect(rect, ToQColor(*BackColor_));
    } else {
        painter.fillRect(rect, Surface_->palette().brush(Surface_->backgroundRole()));
    }
    if (!Picture_.isNull()) painter.drawImage(QPoint(0, 0), Picture_);
    // Drawn over the picture but before the layers, and inside save and restore so that its
    // painter settings do not leak out.
    if (PaintDecoration) PaintDecoration(painter);
    painter.restore();
}

QtSite* QtContainer::SiteAt(const QPoint& point) const {
    // Layers are painted front to back of the list, so walking it backwards meets the topmost
    // first.
    for (auto it = Layers_.rbegin(); it != Layers_.rend(); ++it) {
        // Image boxes fail this cast, so the mouse passes through them to a control beneath.
        auto* site = dynamic_cast<QtSite*>(*it);
        if (!site || !site->Visible() || !site->Enabled() || !site->Area().contains(point)) continue;
        int32_t hit = 0;
        const float x = float(point.x() - site->LeftPx());
        const float y = float(point.y() - site->TopPx());
        site->Deliver([&](WindowlessControl& c) { hit = c.HitTest(x, y); });
        // A control may report a miss inside its own rectangle, and the search then goes on to the
        // one below.
        if (hit == vbHitResultHit) return site;
    }
    return nullptr;
}

bool QtContainer::MouseEvent(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF position = mouse->position();
    const int16_t shift = ShiftOf(mouse->modifiers());
    // The point in the control's own pixels.
    struct Point {
        float X, Y;
    };
    auto at = [&](const QtSite& site) {
        return Point{float(position.x()) - float(site.LeftPx()), float(position.y()) - float(site.TopPx())};
    };
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // Once a press has captured a control, further presses and moves go to it wherever the
            // pointer is. With no site the event is left to the widget.
            QtSite* site = Captured_ ? Captured_ : SiteAt(position.toPoint());
            if (!site) return false;
            Captured_ = site;
            const Point p = at(*site);
            site->Deliver([&](WindowlessControl& c) { c.MouseDown(ButtonsOf(mouse->button()), shift, p.X, p.Y); });
            return true;
        }
        case QEvent::MouseMove: {
            QtSite* site = Captured_ ? Captured_ : SiteAt(position.toPoint());
            if (!Captured_) ShowCursorOf(site);
            if (!site) return false;
            const Point p = at(*site);
            // A move reports all buttons held, while a press or release reports the one that
            // changed.
            site->Deliver([&](WindowlessControl& c) { c.MouseMove(ButtonsOf(mouse->buttons()), shift, p.X, p.Y); });
            return true;
        }
        case QEvent::MouseButtonRelease: {
            QtSite* site = Captured_;
            if (!site) return false;
            // With left and right both down, releasing left keeps the capture and gives no click;
            // releasing right then ends it.
            const bool lastButton = mouse->buttons() == Qt::NoButton;
            if (lastButton) Captured_ = nullptr;
            const Point p = at(*site);
            // The handler may remove this control, so the site is looked up among the placed ones
            // before it is used again for the click.
            site->Deliver([&](WindowlessControl& c) { c.MouseUp(ButtonsOf(mouse->button()), shift, p.X, p.Y); });
            // A click is a release over the control that took the button down.
            if (lastButton && Sites_.IsPlaced(site) && SiteAt(position.toPoint()) == site) {
                site->Deliver([](WindowlessControl& c) { c.Click(); });
            }
            return true;
        }
        default:
            return false;
    }
}

void QtContainer::ShowCursorOf(const QtSite* site) {
    if (site == Hovered_) return;
    Hovered_ = site;
    if (!Surface_) return;
    // No site, or a site with no cursor of its own, falls back to the cursor the surface inherits.
    const std::optional<QCursor> cursor = site ? site->Cursor() : std::nullopt;
    if (cursor) {
        Surface_->setCursor(*cursor);
    } else {
        Surface_->unsetCursor();
    }
}

void QtContainer::PointerChanged(const QtSite& site) {
    if (&site != Hovered_) return;
    // Cleared so that ShowCursorOf does not return early for the same site and fetches its new
    // cursor.
    Hovered_ = nullptr;
    ShowCursorOf(&site);
}

}  // namespace quillmere::host::qt
