// SPDX-License-Identifier: MIT
// The host services of one windowless control in a Qt container.
#pragma once

#include <QCursor>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "host/control_site.h"
#include "host/qt/qt_download.h"
#include "host/qt/windowless_layer.h"

namespace quillmere::host::qt {

class QtContainer;

// The largest cursor shown: a larger mouse icon is drawn scaled down to it.
constexpr int kMaxCursorSidePx = 256;

// Refresh asks Qt to repaint the site's rectangle only; hDC is valid inside the paint; Size
// resizes at once and delivers Resize inside the call; downloads run on the container's network
// access and report through the site, never to a terminated control; message boxes are Qt
// dialogs over the container's window. When its container is destroyed while a call into the
// control is still running, the site is detached: it answers as a site without a container
// (no window, no repaint, no downloads) until the loop destroys it.
class QtSite final : public ControlSite, public WindowlessLayer {
public:
    QtSite(QtContainer& container, const QRect& rectPx);
    ~QtSite() override;

    // ---- HostServices
    bool UserMode() const override;
    void Refresh() override;
    void RefreshArea(const platform::RECT& areaPx) override;
    void PropertyChanged(std::string_view propertyName) override;
    std::optional<platform::HWND> ContainerWindow() const override;
    // Type 2 (byte array) over http, https or file URLs; false at once for anything else. A new
    // download under a name still running replaces the running one.
    bool AsyncRead(std::string_view target, int32_t asyncType, std::string_view propertyName,
                   int32_t options) override;
    void CancelAsyncRead(std::string_view propertyName) override;
    int32_t MessageBox(std::string_view prompt, int32_t buttons, std::string_view title) override;

    // ---- WindowlessLayer
    QRect Area() const override;
    bool Shown() const override { return Visible(); }
    void PaintOnto(QImage& buffer, const QRect& clip) override;

    // ---- As the container's code sees the control
    // Position and size in the container's unit (Left, Top, Width, Height of the host).
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    // Moving repaints the old and the new area; a new size delivers Resize at once.
    void SetLeft(float left);
    void SetTop(float top);
    void SetWidth(float width);
    void SetHeight(float height);
    QString ToolTip;
    // The names of properties the control reported changed since the form was loaded.
    const std::set<std::string, std::less<>>& ChangedProperties() const { return Changed_; }
    bool DownloadRunning(std::string_view propertyName) const;
    // The cursor shown over the control: its MousePointer, or its MouseIcon for pointer 99.
    std::optional<QCursor> Cursor() const;

    void Detach();
    // The container it is placed in; nullptr once detached.
    QtContainer* Container() const { return Container_; }

private:
    ContainerUnit Unit() const override;
    void AreaChanged(const platform::RECT& old) override;
    void VisibilityChanged() override;
    void PointerChanged() override;
    float ToContainer(int32_t px, ScaleAxis axis) const;
    int32_t FromContainer(float value, ScaleAxis axis) const;

    QtContainer* Container_;
    ContainerUnit DetachedUnit_ = ContainerUnit::Pixels;
    std::set<std::string, std::less<>> Changed_;
    std::map<std::string, std::unique_ptr<QtDownload>, std::less<>> Downloads_;
};

}  // namespace quillmere::host::qt
