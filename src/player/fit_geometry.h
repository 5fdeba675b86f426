// SPDX-License-Identifier: MIT
// Where a frame of a given size lies in a view under a fit mode.
#pragma once

#include <QRectF>
#include <QSizeF>

#include "player/gif_enums.h"

namespace quillmere {

QUILLMERE_PLAYER_EXPORT QRectF FittedRect(FitMode mode, const QSizeF& image, const QRectF& area);

}  // namespace quillmere
