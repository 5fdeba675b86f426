// SPDX-License-Identifier: MIT
// Turns a host colour (an OLE colour, possibly naming a system colour) into a drawing colour.
#pragma once

#include "host/values.h"
#include "platform/win_types.h"

namespace quillmere::host {

// System colours come from the platform's table; others keep their 24 colour bits.
platform::COLORREF TranslateOleColor(OleColor color);

}  // namespace quillmere::host
