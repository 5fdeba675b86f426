// SPDX-License-Identifier: MIT
// The words the Qt front ends share: playback state, load status, timing and motion policies,
// fit modes and scaling.
#pragma once

#include <QObject>

#include "player/player_export.h"

namespace quillmere {
Q_NAMESPACE_EXPORT(QUILLMERE_PLAYER_EXPORT)

// As a movie in Qt: stopped (on frame 0), paused on a frame, or playing.
enum class PlayState { NotRunning, Paused, Running };
Q_ENUM_NS(PlayState)

// Where the source stands: none, on its way (a download), shown, or refused.
enum class LoadStatus { Null, Loading, Ready, Error };
Q_ENUM_NS(LoadStatus)

// How long frames stay and how often the animation plays.
// Control: every delay at least the delay floor (50 ms unless set); a loop count of n plays n
// passes, 0 or none plays forever. Browser: a delay of 10 ms or less plays as 100 ms; a loop
// count of n plays n + 1 passes, 0 forever, and a file without one plays once.
enum class TimingPolicy { Control, Browser };
Q_ENUM_NS(TimingPolicy)

// Whether it moves at all. FollowSystem animates unless the desktop asks for reduced motion
// (then as Still); PlayOnce plays one pass; Still shows the poster frame (frame 0) and never
// plays; PlayOnClick shows the poster frame until a click plays it (another click pauses).
enum class MotionPolicy { FollowSystem, Animate, PlayOnce, Still, PlayOnClick };
Q_ENUM_NS(MotionPolicy)

// How the frame fills the view: None at its size from the top-left corner, Fit scaled to the
// largest size that keeps its aspect (centred), Fill stretched to the whole view, ShrinkOnly as
// Fit but never enlarged, ActualSize at its size, centred.
enum class FitMode { None, Fit, Fill, ShrinkOnly, ActualSize };
Q_ENUM_NS(FitMode)

// Nearest pixel, or smoothed.
enum class Scaling { Fast, Smooth };
Q_ENUM_NS(Scaling)

}  // namespace quillmere
