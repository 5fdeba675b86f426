// PLACEHOLDER (owner: animation): the timer callback binding.
#include "animate/timer_binding.h"

#include "control/ucAniGIF.h"

namespace quillmere {

uint32_t TimerCallbackEntry::operator()(platform::HWND, uint32_t, uintptr_t, uint32_t) { return 0; }
platform::TIMERPROC ucAniGIF::CreateCallbackThunk(int32_t, int32_t, int32_t) { return nullptr; }
void ucAniGIF::ReleaseThunk() {}

}  // namespace quillmere
