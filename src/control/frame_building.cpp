// SPDX-License-Identifier: MIT
// The builder's two passes as the control runs them: the movie builds, and the control sizes the
// display, raises frame 1's event or starts playback, and arms the deferred decode's tick.
#include <algorithm>
#include <exception>

#include "control/playback_codes.h"
#include "control/stretch_geometry.h"
#include "control/ucAniGIF.h"

namespace quillmere {

Bool16 ucAniGIF::BuildFrames(Bool16& FirstPass) {
    try {
        const bool runMode = Host.UserMode();

        // After the last pass: at run time playback starts or frame 1 is announced.
        const auto complete = [&] {
            Engine.FinishBuild(runMode, Rec.Mirrored);
            if (!runMode) return;
            if ((Rec.DelayAnimation & 2) != 0) {
                RaiseFrameChanged(1, false);
                return;
            }
            Engine.RestartLoops();
            SetAnimationTimer(control::kTimerPlayback);
        };

        if (!FirstPass) {
            if (!Engine.BuildRemainingFrames()) return host::kFalse16;
            complete();
            return host::kTrue16;
        }

        if (!Engine.BuildFirstFrame(runMode)) return host::kFalse16;
        int32_t widthPx = control::RoundHalfEven(Host.ScaleWidth());
        int32_t heightPx = control::RoundHalfEven(Host.ScaleHeight());
        ComputeScale(widthPx, heightPx, Rec.ScaleFactorX, Rec.ScaleFactorY);

        if (!runMode || (Rec.DelayAnimation != 0 && FrameTotal() == 1)) {
            FirstPass = host::kFalse16;
            complete();
            return host::kTrue16;
        }
        if (Rec.DelayAnimation == 0) {
            Bool16 secondPass = host::kFalse16;
            BuildFrames(secondPass);
            return host::kTrue16;
        }
        // Deferred decode: frame 1 is shown (mirrored already) before frames 2..N are built.
        Engine.MirrorFirstFrameAhead(Rec.Mirrored);
        SetAnimationTimer(control::kTimerDeferredBuild);
        return host::kTrue16;
    } catch (const std::exception&) {
        // Nothing can use a half-filled buffer: the decode runs once or not at all.
        Engine.AbandonBuild();
        return host::kFalse16;
    }
}

int32_t ucAniGIF::DecodeWorkers() const { return Rec.DecodeWorkers; }

void ucAniGIF::SetDecodeWorkers(int32_t count) { Rec.DecodeWorkers = std::max(count, 0); }

}  // namespace quillmere
