// SPDX-License-Identifier: MIT
// How long a frame stays on show and how many passes play, under a timing policy.
#pragma once

#include "player/gif_enums.h"

namespace quillmere::player {

// Milliseconds a frame whose file delay is rawMs stays on show at normal speed: fixedMs when it
// is set (above 0), else the policy's reading of rawMs.
QUILLMERE_PLAYER_EXPORT int PlayedDelayMs(int rawMs, TimingPolicy policy, int delayFloorMs, int fixedMs);

// The delay at speedPercent (100 is normal, 200 twice as fast); at least 1 ms.
QUILLMERE_PLAYER_EXPORT int AtSpeed(int delayMs, int speedPercent);

// Passes to play, 0 for ever: passesOverride when it is 0 or more, else the policy's reading of
// the file's loop count.
QUILLMERE_PLAYER_EXPORT int PassesToPlay(TimingPolicy policy, bool hasLoopBlock, int fileLoops, int passesOverride);

}  // namespace quillmere::player
