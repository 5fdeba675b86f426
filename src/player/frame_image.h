// SPDX-License-Identifier: MIT
// The frame on show of a movie as a Qt image of its logical screen.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include "player/player_export.h"

namespace quillmere::movie {
class Movie;
}

namespace quillmere::player {

// Draws the movie's frame on show into image (the logical screen's size) within area (all of it
// when area is null, or image has another size): over background when it is valid; else with
// the pixels no frame covers, or that are transparent, at alpha 0 (premultiplied ARGB), or as
// plain RGB when a whole drawing finds every pixel opaque. Pixels outside area stay as they
// are. scratch is a second image of the same size, kept between calls so that no draw
// allocates. Nothing is drawn for an empty movie.
QUILLMERE_PLAYER_EXPORT void DrawShownFrame(movie::Movie& movie, const QColor& background, QImage& image,
                                            QImage& scratch, QRect area = QRect());

}  // namespace quillmere::player
