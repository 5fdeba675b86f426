// SPDX-License-Identifier: MIT
// Draws an image box's picture into its container's back-buffer.
#include "host/qt/image_box.h"

#include <QPainter>

#include "host/qt/qt_container.h"

namespace quillmere::host::qt {

// Holds a picture with its rectangle and two flags, and asks the container to repaint that
// rectangle on every change; the drawing itself happens when PaintOnto is called with a buffer.
ImageBox::ImageBox(QtContainer& container, const QRect& rectPx) : Container_(container), Area_(rectPx) {}

void ImageBox::SetPicture(QImage picture) {
    Picture_ = std::move(picture);
    Container_.Update(Area_);
}

void ImageBox::SetStretch(bool stretch) {
    Stretch_ = stretch;
    Container_.Update(Area_);
}

void ImageBox::SetVisible(bool visible) {
    Visible_ = visible;
    Container_.Update(Area_);
}

void ImageBox::SetArea(const QRect& rectPx) {
    // The old rectangle is repainted as well, or the picture would stay visible where it was.
    Container_.Update(Area_);
    Area_ = rectPx;
    Container_.Update(Area_);
}

void ImageBox::PaintOnto(QImage& buffer, const QRect& clip) {
    if (Picture_.isNull()) return;
    QPainter painter(&buffer);
    // Cuts off an unstretched picture that is larger than the box.
    painter.setClipRect(clip.intersected(Area_));
    if (Stretch_) {
        painter.drawImage(Area_, Picture_);
    } else {
        painter.drawImage(Area_.topLeft(), Picture_);
    }
}

}  // namespace quillmere::host::qt
