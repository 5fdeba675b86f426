// SPDX-License-Identifier: MIT
// Helpers of the demo tests: grabbing what a control's rectangle shows, answering message boxes,
// and the instances' rectangles in their window.
#pragma once

#include <QImage>
#include <QMessageBox>
#include <QString>

#include <vector>

#include "host/qt/qt_form.h"

namespace quillmere::demo::testing {

// The part of the window that shows the control name(index), as painted now.
QImage ShownArea(host::qt::Form& window, std::string_view name, int16_t index = host::kNoIndex);
// The control's rectangle in the window's pixels.
QRect AreaInWindow(host::qt::Form& window, std::string_view name, int16_t index = host::kNoIndex);

// A message box as the host showed it.
struct ShownBox {
    QString Text;
    QString Title;
    QMessageBox::StandardButtons Buttons;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
};
// Answers every message box with answer and records it, until destroyed.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer);
    ~BoxAnswerer();
    std::vector<ShownBox> Shown;
};

}  // namespace quillmere::demo::testing
