// SPDX-License-Identifier: MIT
// The host services of a windowless control in a Qt container, and its paint into the buffer.
#include "host/qt/qt_site.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "host/qt/qt_container.h"
#include "host/qt/qt_message_box.h"
#include "platform/gdi.h"
#include "platform/picture.h"

namespace quillmere::host::qt {
namespace {

// Connects one windowless control to its Qt container: repaint requests, painting into the shared
// back-buffer, cursor, downloads and message boxes. The position is kept in pixels and converted
// to the container's unit only in the public getters and setters. Container_ is a borrowed pointer
// that Detach clears, so the methods that use it test it first or, as PaintOnto and Cursor do,
// need no container. Downloads call back into the site through a captured pointer, which is why
// both Detach and the destructor end them.
QRect ToQRect(const platform::RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The host's pointer codes 1 to 15 as Qt cursors; 0 is the container's own cursor.
std::optional<Qt::CursorShape> ShapeOf(int16_t pointer) {
    switch (pointer) {
        case 1: return Qt::ArrowCursor;
        case 2: return Qt::CrossCursor;
        case 3: return Qt::IBeamCursor;
        case 4: return Qt::PointingHandCursor;  // the icon pointer has no Qt counterpart
        case 5: return Qt::SizeAllCursor;
        case 6: return Qt::SizeBDiagCursor;
        case 7: return Qt::SizeVerCursor;
        case 8: return Qt::SizeFDiagCursor;
        case 9: return Qt::SizeHorCursor;
        case 10: return Qt::UpArrowCursor;
        case 11: return Qt::WaitCursor;
        case 12: return Qt::ForbiddenCursor;
        case 13: return Qt::BusyCursor;
        case 14: return Qt::WhatsThisCursor;
        case 15: return Qt::SizeAllCursor;
        default: return std::nullopt;
    }
}

// A drawing surface over a 32-bit image (its layout is the surface's: blue low, rows top-down).
platform::ExternalSurface SurfaceOver(QImage& image, platform::POINT origin, const QRect& clip) {
    platform::ExternalSurface surface;
    // bits() first detaches an image that shares its pixels, so drawing changes this image alone.
    // The surface holds the bare pointer: the image must outlive it and not be reassigned
    // meanwhile.
    surface.Pixels = reinterpret_cast<uint32_t*>(image.bits());
    surface.Width = image.width();
    surface.Height = image.height();
    surface.StrideBytes = static_cast<int32_t>(image.bytesPerLine());
    surface.Origin = origin;
    // QRect::right() and bottom() name the last pixel inside, while RECT ends one past it. A clip
    // at x 10 and 20 wide has right() 29 and becomes 10 to 30.
    surface.Clip = platform::RECT{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1};
    return surface;
}

// The picture drawn by the platform's own loader into a new image of a cursor's size: its own
// when it fits kMaxCursorSidePx, else scaled down to fit with its shape kept.
QImage CursorImageOf(const platform::Picture& picture) {
    // The 1 keeps the division below valid for a picture without size. A 512 by 128 picture gives
    // side 512 and scale 0.5, so an image of 256 by 64.
    const int32_t side = std::max({picture.WidthPx(), picture.HeightPx(), 1});
    const double scale = std::min(1.0, double(kMaxCursorSidePx) / side);
    // A very thin picture could round to 0 pixels and make a null image, hence the minimum of 1.
    const auto scaled = [&](int32_t px) { return std::max(1, static_cast<int>(std::lround(px * scale))); };
    QImage image(scaled(picture.WidthPx()), scaled(picture.HeightPx()), QImage::Format_RGB32);
    if (image.isNull()) return image;
    // A new QImage holds uninitialised pixels; white is what remains wherever the picture draws
    // nothing.
    image.fill(Qt::white);
    const platform::HDC dc = platform::CreateSurfaceDC(SurfaceOver(image, {}, image.rect()));
    if (!dc) return QImage();
    // The source rectangle starts at Height() and has a negative height because picture
    // coordinates run upward, as in IPicture::Render; with a positive height the image would come
    // out upside down.
    picture.Render(dc, 0, 0, image.width(), image.height(), 0, picture.Height(), picture.Width(),
                   -picture.Height(), nullptr);
    platform::DeleteDC(dc);
    return image;
}

}  // namespace

QtSite::QtSite(QtContainer& container, const QRect& rectPx)
    : ControlSite(rectPx.x(), rectPx.y(), rectPx.width(), rectPx.height()), Container_(&container) {}

// Downloads end before the control goes, so none can report to it.
QtSite::~QtSite() { Downloads_.clear(); }

void QtSite::Detach() {
    if (!Container_) return;
    // The unit is read while the container is still reachable, so Left, Width and the rest keep
    // converting the same way after detaching.
    DetachedUnit_ = Container_->Unit();
    Downloads_.clear();
    Container_ = nullptr;
}

bool QtSite::UserMode() const { return Container_ ? Container_->UserMode() : true; }

ContainerUnit QtSite::Unit() const { return Container_ ? Container_->Unit() : DetachedUnit_; }

void QtSite::Refresh() {
    if (Container_ && Visible()) Container_->Update(Area());
}

void QtSite::RefreshArea(const platform::RECT& areaPx) {
    // The area arrives relative to the control. For a control at x 100 and 80 wide, 70 to 90
    // becomes 170 to 190 and is cut to 170 to 180, so no neighbour is repainted.
    if (Container_ && Visible()) Container_->Update(ToQRect(areaPx).translated(LeftPx(), TopPx()).intersected(Area()));
}

void QtSite::PropertyChanged(std::string_view propertyName) {
    // The set compares string_views directly, so a name reported again costs no string.
    if (!Changed_.contains(propertyName)) Changed_.emplace(propertyName);
}

std::optional<platform::HWND> QtSite::ContainerWindow() const {
    if (!Container_) return std::nullopt;
    return Container_->Window();
}

bool QtSite::AsyncRead(std::string_view target, int32_t asyncType, std::string_view propertyName,
                       int32_t options) {
    // The cached-copy option has no cache to fall back on here: every download goes to the source.
    (void)options;
    if (!Container_ || asyncType != vbAsyncTypeByteArray) return false;
    // The old download under this name ends before the new one is tried, so it is gone even when
    // the new one cannot start.
    CancelAsyncRead(propertyName);
    const std::string name(propertyName);
    // Makes the two callbacks, one for progress and one for completion, which differ only in the
    // flag passed on.
    auto deliver = [this](bool complete) {
        return [this, complete](const AsyncProperty& download) { DeliverAsyncRead(complete, download); };
    };
    auto download = std::make_unique<QtDownload>(Container_->Network(), target, name,
                                                 Container_->DownloadLimits(),
                                                 deliver(false), deliver(true));
    // A download that did not start is destroyed here and never gets an entry in the map.
    if (!download->Running()) return false;
    Downloads_[name] = std::move(download);
    return true;
}

void QtSite::CancelAsyncRead(std::string_view propertyName) {
    const auto it = Downloads_.find(propertyName);
    if (it == Downloads_.end()) return;
    // Taken out first: the download may be the one reporting right now.
    std::unique_ptr<QtDownload> download = std::move(it->second);
    Downloads_.erase(it);
    download.reset();
}

bool QtSite::DownloadRunning(std::string_view propertyName) const {
    const auto it = Downloads_.find(propertyName);
    // An entry alone does not prove that bytes are still arriving, so the download itself is asked
    // too.
    return it != Downloads_.end() && it->second->Running();
}

int32_t QtSite::MessageBox(std::string_view prompt, int32_t buttons, std::string_view title) {
    CallScope scope(*this);  // a modal loop runs inside; the site must survive it
    // A detached site still shows its box, only without a parent window.
    QWidget* parent = Container_ ? Container_->Surface().window() : nullptr;
    return ShowMessageBox(parent, prompt, buttons, title);
}

QRect QtSite::Area() const { return ToQRect(Rect()); }

void QtSite::PaintOnto(QImage& buffer, const QRect& clip) {
    // Cutting to the buffer as well keeps raw pixel writes inside the image's memory when the
    // control lies partly outside it.
    const QRect paintClip = clip.intersected(Area()).intersected(buffer.rect());
    if (paintClip.isEmpty()) return;
    PaintOver(SurfaceOver(buffer, platform::POINT{LeftPx(), TopPx()}, paintClip));
}

float QtSite::ToContainer(int32_t px, ScaleAxis axis) const {
    return static_cast<float>(ConvertScale(px, ScaleCode::Pixels, ScaleCode::ContainerSize, Unit(), axis));
}

int32_t QtSite::FromContainer(float value, ScaleAxis axis) const {
    const double px = std::round(ConvertScale(value, ScaleCode::ContainerSize, ScaleCode::Pixels, Unit(), axis));
    // Written as a negation so that NaN, which fails every comparison, also gives 0. The bound
    // lies well inside int32_t, so the cast below is defined; 3e9 pixels gives 0.
    if (!(std::fabs(px) < 1e9)) return 0;
    return static_cast<int32_t>(px);
}

float QtSite::Left() const { return ToContainer(LeftPx(), ScaleAxis::Horizontal); }
float QtSite::Top() const { return ToContainer(TopPx(), ScaleAxis::Vertical); }
float QtSite::Width() const { return ToContainer(WidthPx(), ScaleAxis::Horizontal); }
float QtSite::Height() const { return ToContainer(HeightPx(), ScaleAxis::Vertical); }

// The other coordinate is passed on in pixels, so setting one never shifts the other by a rounding
// step.
void QtSite::SetLeft(float left) { ControlSite::Move(FromContainer(left, ScaleAxis::Horizontal), TopPx()); }
void QtSite::SetTop(float top) { ControlSite::Move(LeftPx(), FromContainer(top, ScaleAxis::Vertical)); }
void QtSite::SetWidth(float width) { ResizePx(FromContainer(width, ScaleAxis::Horizontal), HeightPx()); }
void QtSite::SetHeight(float height) { ResizePx(WidthPx(), FromContainer(height, ScaleAxis::Vertical)); }

void QtSite::AreaChanged(const platform::RECT& old) {
    if (!Container_ || !Visible()) return;
    Container_->Update(ToQRect(old));
    Container_->Update(Area());
}

void QtSite::VisibilityChanged() {
    // Visible() is not tested here, unlike in Refresh: a control just hidden needs its area
    // repainted to disappear.
    if (Container_) Container_->Update(Area());
}

void QtSite::PointerChanged() {
    if (Container_) Container_->PointerChanged(*this);
}

// An empty result leaves the choice to the container. It stands for pointer 0, an unknown code,
// and a custom pointer whose icon is absent or cannot be drawn.
std::optional<QCursor> QtSite::Cursor() const {
    if (MousePointer() == vbCustom) {
        if (!MouseIcon()) return std::nullopt;
        const QImage image = CursorImageOf(*MouseIcon());
        if (image.isNull()) return std::nullopt;
        return QCursor(QPixmap::fromImage(image), 0, 0);
    }
    const std::optional<Qt::CursorShape> shape = ShapeOf(MousePointer());
    if (!shape) return std::nullopt;
    return QCursor(*shape);
}

}  // namespace quillmere::host::qt
