// The host services of one control on a headless container, recording every request.
#include "host/headless/headless_site.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/color_translation.h"
#include "host/headless/headless_container.h"
#include "platform/gdi.h"

namespace quillmere::host::headless {
namespace {

constexpr int16_t kCustomMousePointer = 99;
constexpr int16_t kLastStandardMousePointer = 15;

int32_t TwipsToWholePixels(float twips) {
    const double px = std::round(double(twips) / kTwipsPerPixel);
    if (!(px > 0)) return 0;  // negative sizes and NaN
    return px >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                              : static_cast<int32_t>(px);
}

bool IsEmpty(const platform::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

HeadlessSite::HeadlessSite(HeadlessContainer& container, int32_t leftPx, int32_t topPx,
                           int32_t widthPx, int32_t heightPx)
    : Container_(container),
      LeftPx_(leftPx),
      TopPx_(topPx),
      WidthPx_(std::max(widthPx, 0)),
      HeightPx_(std::max(heightPx, 0)) {}

// The control goes first, while everything it might still call on the site exists.
HeadlessSite::~HeadlessSite() { Control_.reset(); }

bool HeadlessSite::UserMode() const { return Container_.UserMode(); }

void HeadlessSite::Refresh() {
    ++RefreshRequests;
    NeedsPaint_ = true;
}

float HeadlessSite::ScaleX(float value, ScaleCode from, ScaleCode to) const {
    return static_cast<float>(ConvertScale(value, from, to, Container_.Unit(), ScaleAxis::Horizontal));
}

float HeadlessSite::ScaleY(float value, ScaleCode from, ScaleCode to) const {
    return static_cast<float>(ConvertScale(value, from, to, Container_.Unit(), ScaleAxis::Vertical));
}

void HeadlessSite::Size(float widthTwips, float heightTwips) {
    ResizePx(TwipsToWholePixels(widthTwips), TwipsToWholePixels(heightTwips));
}

bool HeadlessSite::SetMouseIcon(PictureRef icon) {
    if (RefuseMouseIcon) return false;
    MouseIcon_ = std::move(icon);
    return true;
}

bool HeadlessSite::SetMousePointer(int16_t pointer) {
    const bool known =
        (pointer >= 0 && pointer <= kLastStandardMousePointer) || pointer == kCustomMousePointer;
    if (RefuseMousePointer || !known) return false;
    MousePointer_ = pointer;
    return true;
}

void HeadlessSite::PropertyChanged(std::string_view propertyName) {
    PropertyChanges.emplace_back(propertyName);
}

void HeadlessSite::RaiseEvent(ControlEvent& event) {
    // The handler may remove this control or replace OnEvent itself; both must survive the call.
    CallScope scope(*this);
    if (OnEvent) {
        const auto handler = OnEvent;
        handler(event);
    }
    Events.push_back(event);
}

std::optional<platform::HWND> HeadlessSite::ContainerWindow() const {
    if (FailContainerWindow) return std::nullopt;
    return Container_.Window();
}

bool HeadlessSite::AsyncRead(std::string_view target, int32_t asyncType,
                             std::string_view propertyName, int32_t options) {
    Downloads.push_back(
        DownloadRequest{std::string(target), asyncType, std::string(propertyName), options});
    return !RefuseDownloads;
}

void HeadlessSite::CancelAsyncRead(std::string_view propertyName) {
    CancelledDownloads.emplace_back(propertyName);
}

int32_t HeadlessSite::MessageBox(std::string_view prompt, int32_t buttons, std::string_view title) {
    MessageBoxes.push_back(MessageBoxRecord{std::string(prompt), buttons, std::string(title)});
    if (MessageBoxAnswers.empty()) return vbOK;
    const int32_t answer = MessageBoxAnswers.front();
    MessageBoxAnswers.pop_front();
    return answer;
}

void HeadlessSite::Attach(std::unique_ptr<WindowlessControl> control) {
    Control_ = std::move(control);
    NeedsPaint_ = true;
}

void HeadlessSite::Move(int32_t leftPx, int32_t topPx) {
    const platform::RECT old = Rect();
    LeftPx_ = leftPx;
    TopPx_ = topPx;
    if (Visible_) Container_.Expose(old);
    NeedsPaint_ = true;
}

void HeadlessSite::ResizePx(int32_t widthPx, int32_t heightPx) {
    const platform::RECT old = Rect();
    WidthPx_ = std::max(widthPx, 0);
    HeightPx_ = std::max(heightPx, 0);
    if (Visible_) Container_.Expose(old);
    NeedsPaint_ = true;
    Deliver([](WindowlessControl& c) { c.Resize(); });
}

void HeadlessSite::SetVisible(bool visible) {
    if (visible == Visible_) return;
    Visible_ = visible;
    if (visible) {
        NeedsPaint_ = true;
        Deliver([](WindowlessControl& c) { c.Show(); });
    } else {
        Container_.Expose(Rect());
        Deliver([](WindowlessControl& c) { c.Hide(); });
    }
}

void HeadlessSite::CompleteDownload(ByteArray bytes) { DeliverDownload(true, std::move(bytes), 1); }

void HeadlessSite::ReportDownloadProgress(int32_t statusCode) {
    DeliverDownload(false, ByteArray{}, statusCode);
}

void HeadlessSite::DeliverDownload(bool complete, ByteArray bytes, int32_t statusCode) {
    if (Downloads.empty()) return;
    // A copy: the control may start another download from its handler, which grows Downloads.
    const std::string propertyName = Downloads.back().PropertyName;
    const auto byteCount = static_cast<int64_t>(bytes.size());
    const AsyncProperty download{propertyName, std::move(bytes), byteCount, statusCode};
    if (complete) {
        Deliver([&](WindowlessControl& c) { c.AsyncReadComplete(download); });
    } else {
        Deliver([&](WindowlessControl& c) { c.AsyncReadProgress(download); });
    }
}

void HeadlessSite::Terminate() {
    if (!Control_ || Terminated_) return;
    CallScope scope(*this);
    Terminated_ = true;
    Control_->Terminate();
}

void HeadlessSite::PaintNow() {
    if (!Control_ || Terminated_ || !Visible_) return;
    NeedsPaint_ = false;
    const platform::RECT clip = Container_.ClipToBuffer(Rect());
    if (IsEmpty(clip)) return;
    Container_.FillBackground(clip);

    platform::ExternalSurface surface;
    surface.Pixels = Container_.Pixels_.data();
    surface.Width = Container_.WidthPx_;
    surface.Height = Container_.HeightPx_;
    surface.StrideBytes = Container_.WidthPx_ * 4;
    surface.Origin = platform::POINT{LeftPx_, TopPx_};
    surface.Clip = clip;
    const platform::HDC dc = platform::CreateSurfaceDC(surface);
    if (!dc) return;

    const platform::COLORREF penColor = TranslateOleColor(ForeColor_);
    const platform::HPEN pen = platform::CreatePen(DrawStyle_, 1, penColor);
    platform::HGDIOBJ previousPen;
    if (pen) previousPen = platform::SelectObject(dc, pen);

    // The context is lent for this paint only.
    PaintDC_ = dc;
    ++Paints;
    Deliver([](WindowlessControl& c) { c.Paint(); });
    PaintDC_ = platform::HDC{};

    if (pen && previousPen) platform::SelectObject(dc, previousPen);
    platform::DeleteDC(dc);
    if (pen) platform::DeleteObject(pen);
}

}  // namespace quillmere::host::headless
