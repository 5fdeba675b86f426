// SPDX-License-Identifier: MIT
// A form: a top-level window whose client area is a container, with the named elements on it.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/control_events.h"
#include "host/qt/image_box.h"
#include "host/qt/intrinsic_controls.h"
#include "host/qt/qt_container.h"
#include "host/saved_form.h"

namespace quillmere::host::qt {

// The form measures in its scale mode (pixels or twips): its controls' container positions and
// its ScaleWidth/ScaleHeight are in that unit. Resize handlers run when the window is shown,
// resized, minimised or restored. Every element placed on it, inside frames and picture boxes
// too, is registered by name and control-array index (kNoIndex outside arrays); one handler per
// event serves a whole array and receives the index.
class Form final : public QWidget {
public:
    explicit Form(QtTimerLoop& loop, QWidget* parent = nullptr);
    ~Form() override;

    QtContainer& Container() { return Container_; }
    QtTimerLoop& Loop() const { return Container_.Loop(); }

    void SetCaption(std::string_view utf8);
    void SetScaleMode(int16_t scaleMode);  // kScaleModePixels or kScaleModeTwips
    int16_t ScaleMode() const;
    float ScaleWidth() const;
    float ScaleHeight() const;
    // kStartUpWindowsDefault leaves the position to the window system; kStartUpManual puts the
    // window at leftTopPx when it is first shown.
    void SetStartUpPosition(int16_t startUpPosition, QPoint leftTopPx);
    // kWindowStateNormal, kWindowStateMinimized or kWindowStateMaximized.
    int16_t WindowState() const;
    void SetWindowState(int16_t state);
    // Shows the window as saved: at its start-up position and in its saved window state.
    void Show();
    void SetSavedWindowState(int16_t state) { SavedWindowState_ = state; }

    // ---- Events
    std::function<void()> OnResize;
    // The window was closed (by its close button, the window system or close()), inside the
    // close and before it hides. A handler may schedule the form's destruction, not do it.
    std::function<void()> OnClosed;
    // A click on a button or a change of a check box of that name; index as registered.
    void OnClick(std::string_view name, std::function<void(int16_t index)> handler);
    // An event of the windowless controls of that name.
    void OnControlEvent(std::string_view name, EventId id,
                        std::function<void(int16_t index, ControlEvent& event)> handler);

    // ---- Elements by name and index
    using Element = std::variant<QtSite*, QPushButton*, QCheckBox*, QLabel*, Frame*, PictureBox*, ImageBox*>;
    void Register(std::string_view name, int16_t index, Element element);
    template <class T>
    T* Find(std::string_view name, int16_t index = kNoIndex) const {
        const auto group = Elements_.find(name);
        if (group == Elements_.end()) return nullptr;
        const auto it = group->second.find(index);
        if (it == group->second.end()) return nullptr;
        const auto* element = std::get_if<T*>(&it->second);
        return element ? *element : nullptr;
    }
    // The control placed as name(index), as its class; nullptr when there is none.
    template <class Control>
    Control* ControlOf(std::string_view name, int16_t index = kNoIndex) const {
        QtSite* site = Find<QtSite>(name, index);
        return site ? dynamic_cast<Control*>(site->Control()) : nullptr;
    }
    // The indices registered under name, lowest first (a control array's LBound to UBound).
    std::vector<int16_t> Indices(std::string_view name) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RunResize();
    void DispatchControlEvent(const std::string& name, int16_t index, ControlEvent& event);

    QtContainer Container_;
    int16_t StartUpPosition_ = kStartUpWindowsDefault;
    QPoint StartUpPointPx_;
    int16_t SavedWindowState_ = kWindowStateNormal;
    bool ShownOnce_ = false;
    std::map<std::string, std::map<int16_t, Element>, std::less<>> Elements_;
    std::map<std::string, std::function<void(int16_t)>, std::less<>> ClickHandlers_;
    std::map<std::pair<std::string, EventId>, std::function<void(int16_t, ControlEvent&)>> EventHandlers_;
};

}  // namespace quillmere::host::qt
