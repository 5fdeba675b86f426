// SPDX-License-Identifier: MIT
// Window timers: finds the message loop that owns a window and hands it the timer request.
#include "platform/timer.h"

#include <map>

namespace quillmere::platform {
namespace {

// The user-interface thread is the only caller, so the registry needs no lock.
std::map<HWND, MessageLoop*>& Registry() {
    static std::map<HWND, MessageLoop*> registry;
    return registry;
}

MessageLoop* LoopOf(HWND window) {
    auto& registry = Registry();
    const auto it = registry.find(window);
    return it == registry.end() ? nullptr : it->second;
}

}  // namespace

HWND CreateTimerWindow(MessageLoop& loop) {
    static uintptr_t next = 0x1000;
    HWND window;
    window.Value = next++;
    RegisterWindow(window, &loop);
    return window;
}

void RegisterWindow(HWND window, MessageLoop* loop) {
    if (!window) return;
    if (loop) {
        Registry()[window] = loop;
    } else {
        Registry().erase(window);
    }
}

void UnregisterWindow(HWND window) { Registry().erase(window); }

uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t intervalMs, TIMERPROC proc) {
    MessageLoop* loop = LoopOf(window);
    if (!loop || !proc) return 0;
    if (!loop->ArmTimer(window, id, intervalMs, proc)) return 0;
    // Callers test the result against 0, so an id of 0 still needs a non-zero answer.
    return id != 0 ? id : 1;
}

bool KillTimer(HWND window, uintptr_t id) {
    MessageLoop* loop = LoopOf(window);
    return loop && loop->DisarmTimer(window, id);
}

}  // namespace quillmere::platform
