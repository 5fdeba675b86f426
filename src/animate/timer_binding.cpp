// The timer callback binding: one callable entry per control, retargeted by callback number.
#include "animate/timer_binding.h"

#include <new>
#include <string_view>

#include "control/ucAniGIF.h"

namespace quillmere {
namespace {

// The window timer's callback takes (window, message, id, time): the only signature bound.
constexpr int32_t kTimerArgumentCount = 4;

constexpr std::string_view kErrorTitle = "Error in ucAniGIF.cb_Callback";
constexpr int32_t kErrorBox = host::vbCritical | host::vbOKOnly;

}  // namespace

uint32_t TimerCallbackEntry::operator()(platform::HWND window, uint32_t message, uintptr_t id,
                                        uint32_t time) {
    // The target may reset the control, which destroys this entry: nothing of it is read after
    // the call.
    ucAniGIF& owner = Owner;
    switch (CallbackNumber) {
        case 1:
            return static_cast<uint32_t>(owner.OnAnimationTimer(window, message, id, time));
        case 2:
            return static_cast<uint32_t>(owner.OnDeferredBuildTimer(window, message, id, time));
        default:
            return 0;
    }
}

platform::TIMERPROC ucAniGIF::CreateCallbackThunk(int32_t CallbackNumber, int32_t ArgumentCount,
                                                  int32_t nThunkNo) {
    if (nThunkNo != 0) {
        Host.MessageBox("nThunkNo doesn't exist.", kErrorBox, kErrorTitle);
        return nullptr;
    }
    // Both targets take the four timer arguments; any other count names no target.
    if ((CallbackNumber != 1 && CallbackNumber != 2) || ArgumentCount != kTimerArgumentCount) {
        Host.MessageBox("Callback address not found.", kErrorBox, kErrorTitle);
        return nullptr;
    }
    if (!CallbackEntry) {
        try {
            CallbackEntry = std::make_unique<TimerCallbackEntry>(*this);
        } catch (const std::bad_alloc&) {
            return nullptr;  // the start that asked fails; nothing else is reported
        }
    }
    // Retargeting keeps the address, also from inside a running call of the entry.
    CallbackEntry->CallbackNumber = CallbackNumber;
    return CallbackEntry.get();
}

void ucAniGIF::ReleaseThunk() { CallbackEntry.reset(); }

}  // namespace quillmere
