// SPDX-License-Identifier: MIT
// Forms: window state, scale mode, start position, resize events and the named elements.
#include "host/qt/qt_form.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QResizeEvent>

namespace quillmere::host::qt {

Form::Form(QtTimerLoop& loop, QWidget* parent) : QWidget(parent, Qt::Window), Container_(*this, loop, ContainerUnit::Twips) {
    // Saved layouts are measured for the narrow dialog font of their system; at Qt's default
    // width a caption that fits there wraps once more and is cut off at the bottom of its label.
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    setFont(narrow);
    setMaximumSize(kMaxElementSidePx, kMaxElementSidePx);
}

// The container goes before the widgets it paints under, ending its controls and their timers.
Form::~Form() = default;

void Form::SetCaption(std::string_view utf8) {
    setWindowTitle(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void Form::SetScaleMode(int16_t scaleMode) {
    Container_.SetUnit(scaleMode == kScaleModePixels ? ContainerUnit::Pixels : ContainerUnit::Twips);
}

int16_t Form::ScaleMode() const {
    return Container_.Unit() == ContainerUnit::Pixels ? kScaleModePixels : kScaleModeTwips;
}

float Form::ScaleWidth() const {
    return float(ConvertScale(width(), ScaleCode::Pixels, ScaleCode::ContainerSize, Container_.Unit(),
                              ScaleAxis::Horizontal));
}

float Form::ScaleHeight() const {
    return float(ConvertScale(height(), ScaleCode::Pixels, ScaleCode::ContainerSize, Container_.Unit(),
                              ScaleAxis::Vertical));
}

void Form::SetStartUpPosition(int16_t startUpPosition, QPoint leftTopPx) {
    StartUpPosition_ = startUpPosition;
    StartUpPointPx_ = leftTopPx;
}

int16_t Form::WindowState() const {
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized) return kWindowStateMinimized;
    if (state & Qt::WindowMaximized) return kWindowStateMaximized;
    return kWindowStateNormal;
}

void Form::SetWindowState(int16_t state) {
    Qt::WindowStates qtState = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == kWindowStateMinimized) qtState |= Qt::WindowMinimized;
    if (state == kWindowStateMaximized) qtState |= Qt::WindowMaximized;
    setWindowState(qtState);
}

void Form::Show() {
    if (!ShownOnce_) {
        ShownOnce_ = true;
        if (StartUpPosition_ == kStartUpManual) move(StartUpPointPx_);
        SetWindowState(SavedWindowState_);
    }
    show();
}

void Form::OnClick(std::string_view name, std::function<void(int16_t)> handler) {
    ClickHandlers_[std::string(name)] = std::move(handler);
}

void Form::OnControlEvent(std::string_view name, EventId id,
                          std::function<void(int16_t, ControlEvent&)> handler) {
    EventHandlers_[{std::string(name), id}] = std::move(handler);
}

void Form::Register(std::string_view name, int16_t index, Element element) {
    const std::string key(name);
    Elements_[key][index] = element;
    auto click = [this, key, index] {
        const auto it = ClickHandlers_.find(key);
        if (it == ClickHandlers_.end() || !it->second) return;
        const auto handler = it->second;  // a copy: the handler may replace itself
        handler(index);
    };
    if (auto* const* button = std::get_if<QPushButton*>(&element)) {
        QObject::connect(*button, &QPushButton::clicked, this, click);
    } else if (auto* const* box = std::get_if<QCheckBox*>(&element)) {
        // A check box's Click comes with every change of its value.
        QObject::connect(*box, &QCheckBox::stateChanged, this, click);
    } else if (auto* const* site = std::get_if<QtSite*>(&element)) {
        (*site)->OnEvent = [this, key, index](ControlEvent& event) { DispatchControlEvent(key, index, event); };
    }
}

void Form::DispatchControlEvent(const std::string& name, int16_t index, ControlEvent& event) {
    const auto it = EventHandlers_.find({name, event.Id});
    if (it == EventHandlers_.end() || !it->second) return;
    const auto handler = it->second;
    handler(index, event);
}

std::vector<int16_t> Form::Indices(std::string_view name) const {
    std::vector<int16_t> indices;
    const auto group = Elements_.find(name);
    if (group == Elements_.end()) return indices;
    for (const auto& [index, element] : group->second) indices.push_back(index);
    return indices;
}

void Form::RunResize() {
    if (!OnResize) return;
    const auto handler = OnResize;
    handler();
}

void Form::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RunResize();
}

void Form::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        RunResize();
        // Restored: whatever the controls drew meanwhile shows at once.
        if (!isMinimized()) update();
    }
}

void Form::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && OnClosed) OnClosed();
}

}  // namespace quillmere::host::qt
