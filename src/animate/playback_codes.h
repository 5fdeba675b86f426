// The numbers playback speaks in: timer modes (also the timer callback numbers), the Action
// commands and the Action states.
#pragma once

#include <cstdint>

namespace quillmere::animate {

// SetAnimationTimer's modes; a running timer's callback number is its mode.
constexpr int32_t kTimerStop = 0;
constexpr int32_t kTimerPlayback = 1;       // OnAnimationTimer
constexpr int32_t kTimerDeferredBuild = 2;  // OnDeferredBuildTimer
// The window timer's callback takes (window, message, id, time): the only signature bound.
constexpr int32_t kTimerArgumentCount = 4;

// Commands given to SetAction.
constexpr int32_t kActionStop = 0;
constexpr int32_t kActionPlay = 1;
constexpr int32_t kActionPause = 2;
constexpr int32_t kActionStep = 3;
constexpr int32_t kActionRestart = 4;

// States Action reads back.
constexpr int32_t kStopped = 0;
constexpr int32_t kPlaying = 1;
constexpr int32_t kPaused = 2;

}  // namespace quillmere::animate
