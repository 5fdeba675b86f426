// SPDX-License-Identifier: MIT
// What a windowless control uses of its host: one services object per placed control.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "host/control_events.h"
#include "host/property_bag.h"
#include "host/remote_failure.h"
#include "host/scale.h"
#include "host/values.h"
#include "platform/win_types.h"

namespace quillmere::host {

// Message box flags (buttons in the low nibble, icon in the next).
constexpr int32_t vbOKOnly = 0;
constexpr int32_t vbOKCancel = 1;
constexpr int32_t vbYesNo = 4;
constexpr int32_t vbCritical = 16;
constexpr int32_t vbQuestion = 32;
constexpr int32_t vbExclamation = 48;
constexpr int32_t vbInformation = 64;
// Message box results.
constexpr int32_t vbOK = 1;
constexpr int32_t vbCancel = 2;
constexpr int32_t vbAbort = 3;
constexpr int32_t vbRetry = 4;
constexpr int32_t vbIgnore = 5;
constexpr int32_t vbYes = 6;
constexpr int32_t vbNo = 7;

// Async download: type 2 downloads into a byte array; 0x80000 takes the cached copy when the
// network fails.
constexpr int32_t vbAsyncTypeByteArray = 2;
constexpr int32_t vbAsyncReadForceUpdate = 0x10;
constexpr int32_t vbAsyncReadOfflineOperation = 0x80000;
// Async download status codes the host reports with progress: 0 means the download failed.
constexpr int32_t vbAsyncStatusCodeError = 0;
constexpr int32_t vbAsyncStatusCodeBeginDownloadData = 4;
constexpr int32_t vbAsyncStatusCodeDownloadingData = 5;
constexpr int32_t vbAsyncStatusCodeEndDownloadData = 6;

// Mouse pointer codes: 0 the container's own pointer, 1 to 15 the standard shapes, 99 the
// control's MouseIcon.
constexpr int16_t vbLastStandardPointer = 15;
constexpr int16_t vbCustom = 99;

// Hit-test answer for "the point belongs to the control".
constexpr int32_t vbHitResultHit = 3;

class HostServices {
public:
    virtual ~HostServices() = default;

    // Ambient UserMode: true at run time, false while the form is designed.
    virtual bool UserMode() const = 0;
    // Asks for a repaint; the paint notification follows later, never inside this call.
    virtual void Refresh() = 0;
    // Asks for a repaint of what lies in areaPx (the control's own pixels) only, the rest of the
    // control showing what it showed; a host that cannot tell repaints it all.
    virtual void RefreshArea(const platform::RECT& areaPx) {
        (void)areaPx;
        Refresh();
    }

    // The context to paint into; valid during a paint notification only (HDC{} otherwise).
    virtual platform::HDC hDC() = 0;
    // Client size of the control in pixels.
    virtual float ScaleWidth() const = 0;
    virtual float ScaleHeight() const = 0;
    virtual float ScaleX(float value, ScaleCode from, ScaleCode to) const = 0;
    virtual float ScaleY(float value, ScaleCode from, ScaleCode to) const = 0;
    // Resizes the control (twips); the Resize host event is delivered at once, inside the call.
    virtual void Size(float widthTwips, float heightTwips) = 0;

    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual PictureRef MouseIcon() const = 0;
    // False when the host refuses the value (the old one stays).
    virtual bool SetMouseIcon(PictureRef icon) = 0;
    virtual int16_t MousePointer() const = 0;
    virtual bool SetMousePointer(int16_t pointer) = 0;
    // Pen of the control's context: DrawStyle is the pen style (2 = dotted), ForeColor its colour.
    virtual void SetDrawStyle(int16_t style) = 0;
    virtual void SetForeColor(OleColor color) = 0;

    virtual void PropertyChanged(std::string_view propertyName) = 0;
    // Raises an event to the container; handlers run synchronously and may write the
    // by-reference arguments, which the caller then reads back.
    virtual void RaiseEvent(ControlEvent& event) = 0;

    // The container's window handle ("hWnd" of the Parent); nullopt when it cannot be read.
    virtual std::optional<platform::HWND> ContainerWindow() const = 0;

    // Starts a download; false when it cannot start (the error is immediate).
    virtual bool AsyncRead(std::string_view target, int32_t asyncType, std::string_view propertyName,
                           int32_t options) = 0;
    virtual void CancelAsyncRead(std::string_view propertyName) = 0;

    // Modal message box; returns the button pressed.
    virtual int32_t MessageBox(std::string_view prompt, int32_t buttons, std::string_view title) = 0;
};

// A finished or progressing download, as the host reports it to the control.
struct AsyncProperty {
    std::string_view PropertyName;
    ByteArray Value;             // the downloaded bytes (lower bound 0)
    int64_t BytesRead = 0;       // the count the host reports
    int32_t StatusCode = 1;      // 0 = the download failed
    int64_t BytesTotal = -1;     // the length the source announced (Content-Length); -1 none
    RemoteFailure Failure = RemoteFailure::None;  // with status 0: why, when the host knows
};

// The host events a windowless control handles, delivered one at a time on the UI thread.
class WindowlessControl {
public:
    virtual ~WindowlessControl() = default;
    virtual void Initialize() = 0;
    virtual void Terminate() = 0;
    virtual void ReadProperties(PropertyBag& bag) = 0;
    virtual void WriteProperties(PropertyBag& bag) = 0;
    virtual void Resize() = 0;
    virtual void Paint() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Click() = 0;
    virtual void MouseDown(int16_t button, int16_t shift, float x, float y) = 0;
    virtual void MouseMove(int16_t button, int16_t shift, float x, float y) = 0;
    virtual void MouseUp(int16_t button, int16_t shift, float x, float y) = 0;
    // Returns the hit-result code for a point of the control's rectangle.
    virtual int32_t HitTest(float x, float y) = 0;
    virtual void AsyncReadProgress(const AsyncProperty& download) = 0;
    virtual void AsyncReadComplete(const AsyncProperty& download) = 0;
};

}  // namespace quillmere::host
