// SPDX-License-Identifier: MIT
// Grabs of control rectangles and the message-box answerer of the demo tests.
#include "demo_fixtures.h"

#include <QPixmap>

#include "host/qt/qt_message_box.h"

namespace quillmere::demo::testing {

// Maps a control's area to window pixels, grabs it as an image, and hooks the host's message boxes
// while a BoxAnswerer lives.
QRect AreaInWindow(host::qt::Form& window, std::string_view name, int16_t index) {
    host::qt::QtSite* site = window.Find<host::qt::QtSite>(name, index);
    if (!site) return QRect();
    // Area is relative to the surface holding the control, so a contained one needs mapping to the
    // window.
    QWidget& surface = site->Container() ? site->Container()->Surface() : static_cast<QWidget&>(window);
    return QRect(surface.mapTo(&window, site->Area().topLeft()), site->Area().size());
}

QImage ShownArea(host::qt::Form& window, std::string_view name, int16_t index) {
    return window.grab(AreaInWindow(window, name, index)).toImage().convertToFormat(QImage::Format_RGB32);
}

BoxAnswerer::BoxAnswerer(QMessageBox::StandardButton answer) {
    // The hook captures this, so the destructor must clear it before Shown is destroyed.
    host::qt::SetMessageBoxAnswerer([this, answer](QMessageBox& box) {
        Shown.push_back({box.text(), box.windowTitle(), box.standardButtons(), box.icon()});
        return answer;
    });
}

BoxAnswerer::~BoxAnswerer() { host::qt::SetMessageBoxAnswerer({}); }

}  // namespace quillmere::demo::testing
