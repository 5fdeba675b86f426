// SPDX-License-Identifier: MIT
// Whether the desktop asks applications for reduced motion.
#pragma once

#include "player/player_export.h"

namespace quillmere::player {

// QUILLMERE_REDUCED_MOTION=1 (or 0) decides when it is set; otherwise GNOME's
// org.gnome.desktop.interface enable-animations, read once through gsettings when it is
// installed; otherwise false. Qt itself has no such setting.
QUILLMERE_PLAYER_EXPORT bool SystemPrefersReducedMotion();

}  // namespace quillmere::player
