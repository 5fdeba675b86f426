// SPDX-License-Identifier: MIT
// The main window: six animations, the playback buttons, the mirror, grey-tone, inversion and
// background check boxes, the remote load, and the button that opens the bouncing window.
#pragma once

#include <QObject>

#include <memory>

#include "demo/remote_urls.h"
#include "host/qt/qt_form.h"

namespace quillmere {
class ucAniGIF;
}

namespace quillmere::demo {

class Forms;

class Form1 final : public QObject {
public:
    // Loads the window from its saved data and runs its Load; Show() shows it. Command3 opens the
    // bouncing window among forms.
    Form1(host::qt::QtTimerLoop& loop, RemoteUrls urls, Forms& forms);
    ~Form1() override;

    void Show();
    host::qt::Form& Window() { return *Window_; }
    // ucAniGIF(index) of the array, or ucAniGIF1 / ucAniGIF2 with host::kNoIndex.
    ucAniGIF* Gif(std::string_view name, int16_t index = host::kNoIndex) const;
    ucAniGIF* ArrayGif(int16_t index) const { return Gif("ucAniGIF", index); }
    const RemoteUrls& Urls() const { return Urls_; }

    // ---- Event handlers, as the window dispatches them
    void Resize();
    void Command1Click(int16_t index);
    void MirrorClick();
    void GreyTonesClick();
    void InvertClick();
    void SolidBackgroundClick();
    void Command2Click();
    void Command3Click();
    void FrameChanged(int16_t index, const host::FrameChangedArgs& args);
    void LoopsEnded(int16_t index);
    void RemoteLoadComplete(int16_t index, host::RemoteLoadCompleteArgs& args);
    void RemoteLoadFailure(int16_t index);

private:
    void Load();
    template <class Fn>
    void ForEachArrayGif(Fn&& fn);

    Forms& Forms_;
    RemoteUrls Urls_;
    std::unique_ptr<host::qt::Form> Window_;
};

}  // namespace quillmere::demo
