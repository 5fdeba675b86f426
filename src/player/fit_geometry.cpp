// SPDX-License-Identifier: MIT
#include "player/fit_geometry.h"

#include <algorithm>

namespace quillmere {

// Places an image in an area by fit mode; an empty image or area gives an empty rectangle at the
// area's top left, which also keeps zero sizes out of the divisions.
QRectF FittedRect(FitMode mode, const QSizeF& image, const QRectF& area) {
    if (image.isEmpty() || area.isEmpty()) return {area.topLeft(), QSizeF()};
    const auto centred = [&](const QSizeF& size) {
        return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
    };
    switch (mode) {
        case FitMode::None: return {area.topLeft(), image};
        case FitMode::ActualSize: return centred(image);
        case FitMode::Fill: return area;
        case FitMode::Fit:
        case FitMode::ShrinkOnly: {
            // The smaller ratio keeps both sides inside: 200x100 in 100x100 scales by 0.5 to
            // 100x50.
            double scale = std::min(area.width() / image.width(), area.height() / image.height());
            if (mode == FitMode::ShrinkOnly) scale = std::min(scale, 1.0);
            return centred(image * scale);
        }
    }
    return area;
}

}  // namespace quillmere
