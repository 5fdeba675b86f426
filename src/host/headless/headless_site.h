// One placed control of a headless container: the host services of that control, recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "platform/win_types.h"

namespace quillmere::host::headless {

class HeadlessContainer;

// Implements the host services of one control and records what the control asks of them. Calls
// into the control go through the site, which knows while one is on the stack, so that a
// removal from inside such a call only terminates the control and leaves its destruction to the
// container's next idle step.
class HeadlessSite : public HostServices {
public:
    HeadlessSite(HeadlessContainer& container, int32_t leftPx, int32_t topPx, int32_t widthPx,
                 int32_t heightPx);
    ~HeadlessSite() override;
    HeadlessSite(const HeadlessSite&) = delete;
    HeadlessSite& operator=(const HeadlessSite&) = delete;

    // ---- HostServices
    bool UserMode() const override;
    // Marks the site for the next paint; never paints inside the call.
    void Refresh() override;
    platform::HDC hDC() override { return PaintDC_; }
    float ScaleWidth() const override { return static_cast<float>(WidthPx_); }
    float ScaleHeight() const override { return static_cast<float>(HeightPx_); }
    float ScaleX(float value, ScaleCode from, ScaleCode to) const override;
    float ScaleY(float value, ScaleCode from, ScaleCode to) const override;
    // Twips rounded to whole pixels; Resize is delivered before the call returns.
    void Size(float widthTwips, float heightTwips) override;
    bool Enabled() const override { return Enabled_; }
    void SetEnabled(bool enabled) override { Enabled_ = enabled; }
    PictureRef MouseIcon() const override { return MouseIcon_; }
    bool SetMouseIcon(PictureRef icon) override;
    int16_t MousePointer() const override { return MousePointer_; }
    // Accepts the host's pointer codes 0 to 15 and 99 (custom icon).
    bool SetMousePointer(int16_t pointer) override;
    void SetDrawStyle(int16_t style) override { DrawStyle_ = style; }
    void SetForeColor(OleColor color) override { ForeColor_ = color; }
    void PropertyChanged(std::string_view propertyName) override;
    // Runs OnEvent, then records the event as the handler left it.
    void RaiseEvent(ControlEvent& event) override;
    std::optional<platform::HWND> ContainerWindow() const override;
    // Records the request; false (the request still recorded) when RefuseDownloads is set.
    bool AsyncRead(std::string_view target, int32_t asyncType, std::string_view propertyName,
                   int32_t options) override;
    void CancelAsyncRead(std::string_view propertyName) override;
    // Records the box and answers from MessageBoxAnswers (vbOK when it is empty).
    int32_t MessageBox(std::string_view prompt, int32_t buttons, std::string_view title) override;

    // ---- The control placed here (owned by the site)
    void Attach(std::unique_ptr<WindowlessControl> control);
    WindowlessControl* Control() const { return Control_.get(); }
    bool Terminated() const { return Terminated_; }

    // ---- Geometry (pixels of the container)
    int32_t LeftPx() const { return LeftPx_; }
    int32_t TopPx() const { return TopPx_; }
    int32_t WidthPx() const { return WidthPx_; }
    int32_t HeightPx() const { return HeightPx_; }
    platform::RECT Rect() const { return {LeftPx_, TopPx_, LeftPx_ + WidthPx_, TopPx_ + HeightPx_}; }
    // The uncovered area shows the container's background again; the site is marked for paint.
    void Move(int32_t leftPx, int32_t topPx);
    // Resizes as the host would (negative sizes become 0) and delivers Resize.
    void ResizePx(int32_t widthPx, int32_t heightPx);
    bool Visible() const { return Visible_; }
    // Delivers Show or Hide when the visibility changes. A hidden control is not painted.
    void SetVisible(bool visible);

    // ---- Recorded traffic
    std::vector<std::string> PropertyChanges;
    int RefreshRequests = 0;
    int Paints = 0;
    std::vector<ControlEvent> Events;           // as raised (by-reference args as the handler left them)
    std::function<void(ControlEvent&)> OnEvent;  // the container's handler, run before recording
    struct MessageBoxRecord {
        std::string Prompt;
        int32_t Buttons = 0;
        std::string Title;
    };
    std::vector<MessageBoxRecord> MessageBoxes;
    std::deque<int32_t> MessageBoxAnswers;       // scripted; vbOK when empty
    struct DownloadRequest {
        std::string Target;
        int32_t AsyncType = 0;
        std::string PropertyName;
        int32_t Options = 0;
    };
    std::vector<DownloadRequest> Downloads;
    std::vector<std::string> CancelledDownloads;
    bool RefuseDownloads = false;
    bool RefuseMousePointer = false;
    bool RefuseMouseIcon = false;
    bool FailContainerWindow = false;
    bool NeedsPaint() const { return NeedsPaint_; }

    // Deliver the last requested download's completion (status 1, byte count = bytes.size()) or
    // progress to the control, under that request's property name. Nothing happens before the
    // control has asked for a download.
    void CompleteDownload(ByteArray bytes);
    void ReportDownloadProgress(int32_t statusCode);

    // Paints now: the container repaints its background under the control, then the control
    // paints into a context over the back-buffer with the site's pen selected. Does nothing for
    // a hidden, terminated or wholly off-buffer site.
    void PaintNow();

    int16_t DrawStyle() const { return DrawStyle_; }
    OleColor ForeColor() const { return ForeColor_; }

private:
    // Marks a call into the control (or a handler run for it) as being on the stack.
    class CallScope {
    public:
        explicit CallScope(HeadlessSite& site) : Site_(site) { ++Site_.CallDepth_; }
        ~CallScope() { --Site_.CallDepth_; }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        HeadlessSite& Site_;
    };
    template <class Fn>
    void Deliver(Fn&& fn) {
        if (!Control_ || Terminated_) return;
        CallScope scope(*this);
        fn(*Control_);
    }
    void DeliverDownload(bool complete, ByteArray bytes, int32_t statusCode);
    void Terminate();

    HeadlessContainer& Container_;
    std::unique_ptr<WindowlessControl> Control_;
    int32_t LeftPx_, TopPx_, WidthPx_, HeightPx_;
    bool Enabled_ = true;
    bool Visible_ = true;
    bool NeedsPaint_ = false;
    bool Terminated_ = false;
    int CallDepth_ = 0;
    PictureRef MouseIcon_;
    int16_t MousePointer_ = 0;
    int16_t DrawStyle_ = 0;
    OleColor ForeColor_{0};
    platform::HDC PaintDC_;
    friend class HeadlessContainer;
};

}  // namespace quillmere::host::headless
