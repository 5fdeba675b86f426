// SPDX-License-Identifier: MIT
// An image box: a windowless picture that its container paints, stretched to its rectangle.
#pragma once

#include <QImage>
#include <QRect>

#include "host/qt/windowless_layer.h"

namespace quillmere::host::qt {

class QtContainer;

class ImageBox final : public WindowlessLayer {
public:
    ImageBox(QtContainer& container, const QRect& rectPx);

    const QImage& Picture() const { return Picture_; }
    void SetPicture(QImage picture);
    // True: the picture fills the rectangle; false: drawn at its own size from the top-left.
    bool Stretch() const { return Stretch_; }
    void SetStretch(bool stretch);
    void SetVisible(bool visible);
    void SetArea(const QRect& rectPx);

    QRect Area() const override { return Area_; }
    bool Shown() const override { return Visible_; }
    void PaintOnto(QImage& buffer, const QRect& clip) override;

private:
    QtContainer& Container_;
    QRect Area_;
    QImage Picture_;
    bool Stretch_ = true;
    bool Visible_ = true;
};

}  // namespace quillmere::host::qt
