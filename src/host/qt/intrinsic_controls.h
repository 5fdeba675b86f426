// SPDX-License-Identifier: MIT
// The intrinsic controls of the forms: frames and picture boxes that hold windowless controls,
// and the look of check boxes and labels as the saved forms describe them.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <string_view>

#include "host/qt/qt_container.h"

namespace quillmere::host::qt {

// A frame (group box) whose client area is a container: positions inside it count from its
// top-left corner, in twips.
class Frame final : public QGroupBox {
public:
    Frame(QtTimerLoop& loop, QWidget* parent);
    QtContainer& Container() { return Container_; }

private:
    QtContainer Container_;
};

// A picture box: a container with a background colour, a picture drawn at its top-left corner
// and a sunken border; its scale mode is twips unless set otherwise.
class PictureBox final : public QWidget {
public:
    PictureBox(QtTimerLoop& loop, QWidget* parent);
    QtContainer& Container() { return Container_; }
    const QImage& Picture() const { return Container_.Picture(); }

private:
    QtContainer Container_;
};

// Text as the host shows it on a caption: "&&" is a literal "&", a single "&" only marks an
// access key and is not shown.
QString CaptionText(std::string_view utf8);

// A check box (or any widget) filled with a host colour behind its text.
void SetBackColor(QWidget& widget, OleColor color);

// A label's look: alignment 0 left, 1 right, 2 centred; back style 0 transparent, 1 opaque.
// Labels wrap their caption at their width.
void SetLabelStyle(QLabel& label, int16_t alignment, int16_t backStyle);

}  // namespace quillmere::host::qt
