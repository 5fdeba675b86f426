// SPDX-License-Identifier: MIT
// Something a container paints into its back-buffer itself, in placing order.
#pragma once

#include <QImage>
#include <QRect>

namespace quillmere::host::qt {

class WindowlessLayer {
public:
    virtual ~WindowlessLayer() = default;
    // Container pixels.
    virtual QRect Area() const = 0;
    virtual bool Shown() const = 0;
    // Draws over the back-buffer, writing nothing outside clip (container pixels, inside Area()).
    virtual void PaintOnto(QImage& buffer, const QRect& clip) = 0;
};

}  // namespace quillmere::host::qt
