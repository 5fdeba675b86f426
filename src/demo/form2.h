// SPDX-License-Identifier: MIT
// The bouncing window: one animation that moves sideways on every frame its timer shows and
// turns round at the edges of the window's client area.
#pragma once

#include <QImage>
#include <QObject>

#include <memory>

#include "host/qt/qt_form.h"

namespace quillmere {
class ucAniGIF;
}

namespace quillmere::demo {

class Form2 final : public QObject {
public:
    // Loads the window from its saved data, runs its Load (which shows it) with picture as
    // Image1's picture.
    Form2(host::qt::QtTimerLoop& loop, const QImage& picture);
    ~Form2() override;

    host::qt::Form& Window() { return *Window_; }
    ucAniGIF& Gif() { return *Gif_; }
    host::qt::QtSite& GifSite() { return *GifSite_; }
    int32_t BounceStep() const { return BounceStep_; }

    // ---- Event handlers
    void Resize();
    void FrameChanged(const host::FrameChangedArgs& args);
    void LoopsEnded();

private:
    void Load(const QImage& picture);

    std::unique_ptr<host::qt::Form> Window_;
    ucAniGIF* Gif_ = nullptr;
    host::qt::QtSite* GifSite_ = nullptr;
    int32_t BounceStep_ = 0;  // pixels per timer-driven frame; its sign is the direction
};

}  // namespace quillmere::demo
