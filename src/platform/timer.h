// SPDX-License-Identifier: MIT
// Window timers keyed by window and id, delivered by the message loop that owns the window.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace quillmere::platform {

constexpr uint32_t WM_TIMER = 0x0113;

// What a timer calls on expiry. The address of the object is the "entry point": it stays valid
// and the same for as long as its owner keeps it. Called only from the message loop, never
// re-entrantly from SetTimer or KillTimer.
class TimerCallback {
public:
    virtual uint32_t operator()(HWND window, uint32_t message, uintptr_t id, uint32_t time) = 0;

protected:
    ~TimerCallback() = default;
};
using TIMERPROC = TimerCallback*;

// The message-loop side of timers: a host backend implements it for the windows it owns.
class MessageLoop {
public:
    virtual ~MessageLoop() = default;
    // Arms (or re-arms, replacing) the timer (window, id). Returns false when it cannot.
    virtual bool ArmTimer(HWND window, uintptr_t id, uint32_t intervalMs, TIMERPROC proc) = 0;
    // Removes the timer (window, id); false when there was none.
    virtual bool DisarmTimer(HWND window, uintptr_t id) = 0;
};

// Issues a window handle that no other window of the process has had, whichever backend asks,
// and registers loop as its owner.
HWND CreateTimerWindow(MessageLoop& loop);

// A loop announces the windows it owns; SetTimer/KillTimer find the loop by window.
// RegisterWindow also moves a window to another loop; UnregisterWindow ends its timers' route.
void RegisterWindow(HWND window, MessageLoop* loop);
void UnregisterWindow(HWND window);

// Arms a timer of identity (window, id); a timer of the same identity is replaced. Returns id
// (non-zero) on success, 0 when the window has no loop, proc is null or the loop refuses.
uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t intervalMs, TIMERPROC proc);

// Removes the timer; harmless (false) when there is none.
bool KillTimer(HWND window, uintptr_t id);

}  // namespace quillmere::platform
