// SPDX-License-Identifier: MIT
// The timer callback binding: one callable entry per control, retargeted by callback number.
#include "control/timer_binding.h"

#include <new>
#include <string_view>

#include "control/playback_codes.h"
#include "control/ucAniGIF.h"

namespace quillmere {
namespace {

using control::kTimerArgumentCount;
using control::kTimerDeferredBuild;
using control::kTimerPlayback;

constexpr std::string_view kErrorTitle = "Error in ucAniGIF.cb_Callback";
constexpr int32_t kErrorBox = host::vbCritical | host::vbOKOnly;

}  // namespace

uint32_t TimerCallbackEntry::operator()(platform::HWND window, uint32_t message, uintptr_t id,
                                        uint32_t time) {
    // The target may reset the control, which destroys this entry: nothing of it is read after
    // the call.
    ucAniGIF& owner = Owner;
    switch (CallbackNumber) {
        case kTimerPlayback:
            return static_cast<uint32_t>(owner.OnAnimationTimer(window, message, id, time));
        case kTimerDeferredBuild:
            return static_cast<uint32_t>(owner.OnDeferredBuildTimer(window, message, id, time));
        default:
            return 0;
    }
}

platform::TIMERPROC BindCallbackEntry(std::unique_ptr<TimerCallbackEntry>& entry, ucAniGIF& owner,
                                      host::HostServices& host, int32_t CallbackNumber,
                                      int32_t ArgumentCount, int32_t nThunkNo) {
    if (nThunkNo != 0) {
        host.MessageBox("nThunkNo doesn't exist.", kErrorBox, kErrorTitle);
        return nullptr;
    }
    // Both targets take the four timer arguments; any other count names no target.
    if ((CallbackNumber != kTimerPlayback && CallbackNumber != kTimerDeferredBuild) || ArgumentCount != kTimerArgumentCount) {
        host.MessageBox("Callback address not found.", kErrorBox, kErrorTitle);
        return nullptr;
    }
    if (!entry) {
        try {
            entry = std::make_unique<TimerCallbackEntry>(owner);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    // Retargeting keeps the address, also from inside a running call of the entry.
    entry->CallbackNumber = CallbackNumber;
    return entry.get();
}

platform::TIMERPROC ucAniGIF::CreateCallbackThunk(int32_t CallbackNumber, int32_t ArgumentCount,
                                                  int32_t nThunkNo) {
    return BindCallbackEntry(CallbackEntry, *this, Host, CallbackNumber, ArgumentCount, nThunkNo);
}

void ucAniGIF::ReleaseThunk() { CallbackEntry.reset(); }

}  // namespace quillmere
