// SPDX-License-Identifier: MIT
// What the viewer's information panel says of a GIF: the screen, the loops in both readings,
// and each frame's place, delays, disposal, transparency and colour table.
#pragma once

#include <QString>

namespace quillmere {
class GifView;
}

namespace quillmere::viewer {

// An HTML table of the GIF the view has loaded ("clear" is the transparent index); "nothing loaded" when it is empty.
QString GifReport(const GifView& view);

}  // namespace quillmere::viewer
