// A complete host without a screen: containers with memory back-buffers, control sites that
// record what the control asks of them, and a virtual-clock message loop.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "platform/gdi.h"
#include "platform/timer.h"

namespace quillmere::host::headless {

// Timers on a virtual clock: Advance(ms) moves time forward and fires every timer that falls due,
// in due-time order (ties in arming order), each once; a callback may arm or kill timers. Between
// timer deliveries (and after the last) the idle hook runs, which is where hosts paint.
class VirtualClockLoop : public platform::MessageLoop {
public:
    VirtualClockLoop();
    ~VirtualClockLoop() override;

    platform::HWND CreateWindow();
    void DestroyWindow(platform::HWND window);

    bool ArmTimer(platform::HWND window, uintptr_t id, uint32_t intervalMs,
                  platform::TIMERPROC proc) override;
    bool DisarmTimer(platform::HWND window, uintptr_t id) override;

    uint64_t NowMs() const { return NowMs_; }
    void Advance(uint64_t ms);
    // Moves the clock to the earliest due timer and fires it (and any others due then);
    // false when no timer is armed.
    bool AdvanceToNextTimer();

    size_t ArmedTimerCount() const;
    bool IsArmed(platform::HWND window, uintptr_t id) const;
    std::optional<uint32_t> IntervalOf(platform::HWND window, uintptr_t id) const;

    struct ArmRecord {
        uint64_t AtMs = 0;
        platform::HWND Window;
        uintptr_t Id = 0;
        uint32_t IntervalMs = 0;
    };
    const std::vector<ArmRecord>& ArmLog() const { return ArmLog_; }
    void ClearArmLog() { ArmLog_.clear(); }

    // Makes the next n arms fail (for testing refused timers).
    void RefuseNextArms(int n) { RefuseArms_ = n; }

    void SetIdleHook(std::function<void()> hook) { IdleHook_ = std::move(hook); }

private:
    struct Timer {
        platform::HWND Window;
        uintptr_t Id = 0;
        uint32_t IntervalMs = 0;
        uint64_t DueMs = 0;
        uint64_t Sequence = 0;
        platform::TIMERPROC Proc = nullptr;
    };
    std::vector<Timer> Timers_;
    std::vector<platform::HWND> Windows_;
    std::vector<ArmRecord> ArmLog_;
    std::function<void()> IdleHook_;
    uint64_t NowMs_ = 0;
    uint64_t NextSequence_ = 0;
    uintptr_t NextWindow_ = 0x1000;
    int RefuseArms_ = 0;
    bool FireDue();
};

class HeadlessContainer;

// One placed control: implements the host services of that control and records them.
class HeadlessSite : public HostServices {
public:
    HeadlessSite(HeadlessContainer& container, int32_t leftPx, int32_t topPx, int32_t widthPx,
                 int32_t heightPx);
    ~HeadlessSite() override;

    // ---- HostServices
    bool UserMode() const override;
    void Refresh() override;
    platform::HDC hDC() override;
    float ScaleWidth() const override;
    float ScaleHeight() const override;
    float ScaleX(float value, ScaleCode from, ScaleCode to) const override;
    float ScaleY(float value, ScaleCode from, ScaleCode to) const override;
    void Size(float widthTwips, float heightTwips) override;
    bool Enabled() const override { return Enabled_; }
    void SetEnabled(bool enabled) override { Enabled_ = enabled; }
    PictureRef MouseIcon() const override { return MouseIcon_; }
    bool SetMouseIcon(PictureRef icon) override;
    int16_t MousePointer() const override { return MousePointer_; }
    bool SetMousePointer(int16_t pointer) override;
    void SetDrawStyle(int16_t style) override { DrawStyle_ = style; }
    void SetForeColor(OleColor color) override { ForeColor_ = color; }
    void PropertyChanged(std::string_view propertyName) override;
    void RaiseEvent(ControlEvent& event) override;
    std::optional<platform::HWND> ContainerWindow() const override;
    bool AsyncRead(std::string_view target, int32_t asyncType, std::string_view propertyName,
                   int32_t options) override;
    void CancelAsyncRead(std::string_view propertyName) override;
    int32_t MessageBox(std::string_view prompt, int32_t buttons, std::string_view title) override;

    // ---- The control placed here (owned by the site)
    void Attach(std::unique_ptr<WindowlessControl> control);
    WindowlessControl* Control() const { return Control_.get(); }

    // ---- Geometry (pixels of the container)
    int32_t LeftPx() const { return LeftPx_; }
    int32_t TopPx() const { return TopPx_; }
    int32_t WidthPx() const { return WidthPx_; }
    int32_t HeightPx() const { return HeightPx_; }
    void Move(int32_t leftPx, int32_t topPx);
    // Resizes as the host would and delivers Resize.
    void ResizePx(int32_t widthPx, int32_t heightPx);
    bool Visible() const { return Visible_; }
    void SetVisible(bool visible);  // delivers Show / Hide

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
    bool FailContainerWindow = false;
    bool NeedsPaint() const { return NeedsPaint_; }

    // Delivers the download's completion or progress to the control.
    void CompleteDownload(ByteArray bytes);
    void ReportDownloadProgress(int32_t statusCode);

    // Paints: the container repaints its background under the control, then the control paints.
    void PaintNow();

    int16_t DrawStyle() const { return DrawStyle_; }
    OleColor ForeColor() const { return ForeColor_; }

private:
    HeadlessContainer& Container_;
    std::unique_ptr<WindowlessControl> Control_;
    int32_t LeftPx_, TopPx_, WidthPx_, HeightPx_;
    bool Enabled_ = true;
    bool Visible_ = true;
    bool NeedsPaint_ = false;
    PictureRef MouseIcon_;
    int16_t MousePointer_ = 0;
    int16_t DrawStyle_ = 0;
    OleColor ForeColor_{0};
    platform::HDC PaintDC_;
    platform::HPEN Pen_;
    friend class HeadlessContainer;
};

// A form without a screen: a 32-bit back-buffer (blue low, top byte 0xFF, top-down rows) that it
// fills with its background before each paint of a control.
class HeadlessContainer {
public:
    HeadlessContainer(VirtualClockLoop& loop, int32_t widthPx, int32_t heightPx,
                      ContainerUnit unit = ContainerUnit::Pixels);
    ~HeadlessContainer();

    VirtualClockLoop& Loop() const { return Loop_; }
    platform::HWND Window() const { return Window_; }
    ContainerUnit Unit() const { return Unit_; }

    bool UserMode() const { return UserMode_; }
    void SetUserMode(bool runMode) { UserMode_ = runMode; }
    void SetBackground(platform::COLORREF color) { Background_ = color; }
    platform::COLORREF Background() const { return Background_; }

    // Places a control: creates its site, constructs it with the site as its host services and
    // delivers Initialize. With a bag, ReadProperties follows.
    template <class Control>
    Control& Place(int32_t leftPx, int32_t topPx, int32_t widthPx, int32_t heightPx,
                   PropertyBag* savedSettings = nullptr) {
        HeadlessSite& site = AddSite(leftPx, topPx, widthPx, heightPx);
        auto control = std::make_unique<Control>(site);
        Control& ref = *control;
        site.Attach(std::move(control));
        ref.Initialize();
        if (savedSettings) ref.ReadProperties(*savedSettings);
        return ref;
    }
    HeadlessSite& SiteOf(const WindowlessControl& control);
    // Delivers Terminate and destroys the control and its site.
    void Remove(const WindowlessControl& control);
    const std::vector<std::unique_ptr<HeadlessSite>>& Sites() const { return Sites_; }

    // Paints every control that asked for a repaint (the loop's idle hook calls this).
    void PaintPending();

    int32_t WidthPx() const { return WidthPx_; }
    int32_t HeightPx() const { return HeightPx_; }
    const std::vector<uint32_t>& Pixels() const { return Pixels_; }
    uint32_t PixelAt(int32_t x, int32_t y) const { return Pixels_[size_t(y) * size_t(WidthPx_) + size_t(x)]; }
    // Writes the back-buffer (or the rectangle of one site) as RGB rows, top row first.
    std::vector<uint8_t> RgbRows(int32_t left, int32_t top, int32_t width, int32_t height) const;

private:
    HeadlessSite& AddSite(int32_t leftPx, int32_t topPx, int32_t widthPx, int32_t heightPx);
    void FillBackground(const HeadlessSite& site);
    VirtualClockLoop& Loop_;
    platform::HWND Window_;
    int32_t WidthPx_, HeightPx_;
    ContainerUnit Unit_;
    bool UserMode_ = true;
    platform::COLORREF Background_ = 0x808080;
    std::vector<uint32_t> Pixels_;
    std::vector<std::unique_ptr<HeadlessSite>> Sites_;
    friend class HeadlessSite;
};

}  // namespace quillmere::host::headless
