// SPDX-License-Identifier: MIT
// The numbers playback speaks in: timer modes (also the timer callback numbers), the Action
// commands and the playback states.
#pragma once

#include <cstdint>

namespace quillmere::control {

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

// Whether the animation plays: what Action reads back.
enum class Playback : int32_t {
    Stopped = 0,
    Playing = 1,  // a frame's timer, or the deferred decode's tick, is armed
    Paused = 2,
};

}  // namespace quillmere::control
