// SPDX-License-Identifier: MIT
// Form2's handlers: the move and bounce on each timer-driven frame, pause while minimised, and
// the restart when the loops end.
#include "demo/form2.h"

#include <cstdlib>

#include "control/ucAniGIF.h"
#include "demo/demo_form.h"
#include "demo/saved_form_data.h"

namespace quillmere::demo {
namespace {

using host::qt::Form;

constexpr int32_t kBounceStepPx = 8;
constexpr int32_t kSteppedDelayMs = 50;
constexpr int32_t kStop = 0, kPlay = 1, kPause = 2, kRestart = 4;
constexpr int32_t kMirrorNone = 0, kMirrorHorizontal = 1;

}  // namespace

Form2::Form2(host::qt::QtTimerLoop& loop, const QImage& picture) : Window_(LoadDemoForm(Form2Data(), loop)) {
    if (!Window_) std::abort();  // the build made the data; it always loads
    Gif_ = Window_->ControlOf<ucAniGIF>("ucAniGIF1");
    GifSite_ = Window_->Find<host::qt::QtSite>("ucAniGIF1");
    Window_->OnResize = [this] { Resize(); };
    Window_->OnControlEvent("ucAniGIF1", host::EventId::FrameChanged, [this](int16_t, host::ControlEvent& event) {
        FrameChanged(std::get<host::FrameChangedArgs>(event.Args));
    });
    Window_->OnControlEvent("ucAniGIF1", host::EventId::LoopsEnded,
                            [this](int16_t, host::ControlEvent&) { LoopsEnded(); });
    Load(picture);
}

Form2::~Form2() = default;

void Form2::Load(const QImage& picture) {
    BounceStep_ = kBounceStepPx;
    Window_->SetScaleMode(host::kScaleModePixels);
    Window_->Find<host::qt::ImageBox>("Image1")->SetPicture(picture);
    Window_->Show();
    Gif_->SetSteppedDelay(kSteppedDelayMs);
}

void Form2::Resize() {
    if (Window_->WindowState() == host::kWindowStateMinimized) {
        Gif_->SetAction(kPause);  // ignored by a stopped animation
    } else if (Gif_->Action() == kPause) {
        Gif_->SetAction(kPlay);
    }
}

void Form2::FrameChanged(const host::FrameChangedArgs& args) {
    if (!args.viaTimer) return;  // frames shown by commands do not move it
    const float left = GifSite_->Left() + float(BounceStep_);
    GifSite_->SetLeft(left);
    const float width = GifSite_->Width();
    const float clientWidth = Window_->ScaleWidth();
    if (width + left > clientWidth) {
        Gif_->SetAction(kStop);
        Gif_->SetMirrored(kMirrorHorizontal);
        GifSite_->SetLeft(clientWidth - width);
        BounceStep_ = -BounceStep_;
        Gif_->SetAction(kPlay);
    } else if (left < 0) {
        // Up to one step beyond the edge it stays there for one frame. Further out (a window
        // narrower than the creature put it there) it comes back to one step beyond, so that the
        // next frame moves it towards the right edge and not back past the left one for ever.
        if (left < -float(kBounceStepPx)) GifSite_->SetLeft(-float(kBounceStepPx));
        Gif_->SetAction(kStop);
        Gif_->SetMirrored(kMirrorNone);
        BounceStep_ = -BounceStep_;
        Gif_->SetAction(kPlay);
    }
}

void Form2::LoopsEnded() { Gif_->SetAction(kRestart); }

}  // namespace quillmere::demo
