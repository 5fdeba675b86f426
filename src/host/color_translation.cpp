// SPDX-License-Identifier: MIT
// Turns a host colour (an OLE colour, possibly naming a system colour) into a drawing colour.
#include "host/color_translation.h"

#include "platform/gdi.h"

namespace quillmere::host {

platform::COLORREF TranslateOleColor(OleColor color) {
    if (color.IsSystemColor()) return platform::GetSysColor(color.SystemColorIndex());
    return static_cast<platform::COLORREF>(color.Value) & 0xFFFFFFu;
}

}  // namespace quillmere::host
