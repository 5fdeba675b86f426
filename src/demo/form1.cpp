// SPDX-License-Identifier: MIT
// Form1's handlers: what each button and check box does to the animations, the frame label, the
// remote load with its two outcomes, and pausing the array while the window is minimised.
#include "demo/form1.h"

#include <cstdlib>
#include <string>

#include "control/ucAniGIF.h"
#include "demo/demo_form.h"
#include "demo/forms.h"
#include "demo/saved_form_data.h"
#include "host/qt/qt_message_box.h"
#include "control/palette_transforms.h"

namespace quillmere::demo {
namespace {

using host::qt::Form;

// Wires the controls of a window built from saved-form data to handlers that drive its animations.
// The constructor loads the window, connects each control by name and then runs Load; after that,
// control arrives only through those callbacks and the public methods. Some handlers act on the
// whole "ucAniGIF" array through ForEachArrayGif, others on one fixed element. A remote load
// starts in Command2Click and ends in RemoteLoadComplete or RemoteLoadFailure.
constexpr int32_t kStop = 0, kPlay = 1, kPause = 2, kStep = 3, kRestart = 4;
constexpr int32_t kStretchActualSize = 4;
constexpr int32_t kMirrorHorizontal = 1;
// The lowest byte is red and the third is blue, so 0xFFFF00 is cyan here, not the yellow that an
// RGB reading would give.
constexpr host::OleColor kSolidBackground{0xFFFF00};  // red 0, green 255, blue 255

// The sum of 4 for the Yes and No buttons and 64 for the information icon.
constexpr int32_t kYesNoInformation = 68;  // vbYesNo + vbInformation
constexpr int32_t kOkInformation = 64;     // vbOKOnly + vbInformation
constexpr const char* kConfirmTitle = "Continue?";
// The application's own title, which a message box carries when it is given none.
constexpr const char* kApplicationTitle = "Quillmere";
constexpr const char* kCrLf = "\r\n";

std::string ConfirmText() {
    // The first piece is made a std::string because two character pointers cannot be joined with
    // +.
    return std::string("Two things.") + kCrLf + "1. Click Yes to retrieve the GIF, no links will be activated." +
           kCrLf + "2. Notice the images disappearing? Once OCX is compiled or EXE is compiled, this won't happen";
}

std::string FailureText() {
    return std::string("Failed to download/read the remote GIF file. Possible server is down or ") + kCrLf +
           "the GIF no longer exists. To test this functionality..." + kCrLf +
           "1. Go to any website that is displaying a GIF" + kCrLf +
           "2. Right click on the GIF and select Properties from the menu" + kCrLf +
           "3. Highlight the complete URL and copy it: Right click, copy" + kCrLf +
           "4. Paste the URL into the Command2_Click event. Try again.";
}

// The Action command of each playback button: stop, pause, step, play.
int32_t CommandOf(int16_t index) {
    // Button order differs from command numbers: index 1 gives 2, index 2 gives 3 and index 3
    // gives 1. Index 0 and any unexpected index stop.
    switch (index) {
        case 1: return kPause;
        case 2: return kStep;
        case 3: return kPlay;
        default: return kStop;
    }
}

}  // namespace

// Forms creates this object while it is itself still being constructed, before its Bouncing_
// member exists. The constructor may therefore only keep the reference to forms and must not call
// into it.
Form1::Form1(host::qt::QtTimerLoop& loop, RemoteUrls urls, Forms& forms)
    : Forms_(forms), Urls_(std::move(urls)), Window_(LoadDemoForm(Form1Data(), loop)) {
    if (!Window_) std::abort();  // the build made the data; it always loads
    Form& w = *Window_;
    w.OnResize = [this] { Resize(); };
    w.OnClick("Command1", [this](int16_t index) { Command1Click(index); });
    w.OnClick("chkMirror", [this](int16_t) { MirrorClick(); });
    w.OnClick("chkModClrTbl2", [this](int16_t) { GreyTonesClick(); });
    w.OnClick("chkModPal", [this](int16_t) { InvertClick(); });
    w.OnClick("chkSolidBkg", [this](int16_t) { SolidBackgroundClick(); });
    w.OnClick("Command2", [this](int16_t) { Command2Click(); });
    w.OnClick("Command3", [this](int16_t) { Command3Click(); });
    w.OnControlEvent("ucAniGIF", host::EventId::FrameChanged, [this](int16_t index, host::ControlEvent& event) {
        FrameChanged(index, std::get<host::FrameChangedArgs>(event.Args));
    });
    w.OnControlEvent("ucAniGIF", host::EventId::LoopsEnded,
                     [this](int16_t index, host::ControlEvent&) { LoopsEnded(index); });
    w.OnControlEvent("ucAniGIF", host::EventId::RemoteLoadComplete,
                     [this](int16_t index, host::ControlEvent& event) {
                         // std::get yields a reference into the event, so the Cancel value the
                         // handler writes lands in the event itself and not in a copy.
                         RemoteLoadComplete(index, std::get<host::RemoteLoadCompleteArgs>(event.Args));
                     });
    w.OnControlEvent("ucAniGIF", host::EventId::RemoteLoadFailure,
                     [this](int16_t index, host::ControlEvent&) { RemoteLoadFailure(index); });
    Load();
}

Form1::~Form1() = default;

void Form1::Show() { Window_->Show(); }

ucAniGIF* Form1::Gif(std::string_view name, int16_t index) const {
    return Window_->ControlOf<ucAniGIF>(name, index);
}

// Visits the elements of the "ucAniGIF" array only; the separately named ucAniGIF1 and ucAniGIF2
// are left alone. An index for which ArrayGif gives null is skipped.
template <class Fn>
void Form1::ForEachArrayGif(Fn&& fn) {
    for (const int16_t index : Window_->Indices("ucAniGIF")) {
        if (ucAniGIF* gif = ArrayGif(index)) fn(*gif);
    }
}

void Form1::Load() {
    // Without a container colour the check boxes keep the background they were loaded with.
    const std::optional<host::OleColor> back = Window_->Container().BackColor();
    for (const char* name : {"chkMirror", "chkModPal", "chkModClrTbl2", "chkSolidBkg"}) {
        if (back) host::qt::SetBackColor(*Window_->Find<QCheckBox>(name), *back);
    }
    // The tip and the load use separate fields: this shows Urls_.ToolTip, while Command2Click
    // fetches Urls_.Load.
    Window_->Find<QPushButton>("Command2")->setToolTip(QString::fromStdString("Target URL is " + Urls_.ToolTip));
}

void Form1::Resize() {
    const bool minimised = Window_->WindowState() == host::kWindowStateMinimized;
    // Only animations in the state looked for are changed. Minimising turns 1 (play) into 2
    // (pause), any other resize turns 2 into 1, and a stopped one at 0 stays stopped both ways.
    const int32_t lookFor = minimised ? kPlay : kPause;
    const int32_t newValue = minimised ? kPause : kPlay;
    ForEachArrayGif([&](ucAniGIF& gif) {
        if (gif.Action() == lookFor) gif.SetAction(newValue);
    });
}

void Form1::Command1Click(int16_t index) {
    const int32_t command = CommandOf(index);
    ForEachArrayGif([&](ucAniGIF& gif) { gif.SetAction(command); });
}

void Form1::MirrorClick() {
    // The exclusive or flips only the horizontal bit and keeps the others: 0 becomes 1, 1 becomes
    // 0, 2 becomes 3. Each click toggles from the animation's own state, without reading the check
    // box.
    ForEachArrayGif([](ucAniGIF& gif) { gif.SetMirrored(gif.Mirrored() ^ kMirrorHorizontal); });
}

void Form1::GreyTonesClick() {
    // The saved form must place element 0 in the array, since the pointer is used directly; the
    // handlers for elements 1, 2 and 3 rely on the same.
    ucAniGIF& gif = *ArrayGif(0);
    if (!Window_->Find<QCheckBox>("chkModClrTbl2")->isChecked()) {
        host::Bool16 releaseCache = host::kTrue16;
        gif.RestoreColorTables(releaseCache);
        if (gif.Action() != kPlay) gif.Refresh();  // a playing one shows them at its next frame
        return;
    }
    control::ShowInGreyTones(gif);
}

void Form1::InvertClick() { control::InvertColours(*ArrayGif(2)); }

void Form1::SolidBackgroundClick() {
    ucAniGIF& gif = *ArrayGif(1);
    if (Window_->Find<QCheckBox>("chkSolidBkg")->isChecked()) {
        // The colour goes in before the flag, so that the background is not switched on with an
        // earlier colour.
        gif.SetSolidBkgColor(kSolidBackground);
        gif.SetSolidBkgColorUsed(host::kTrue16);
    } else {
        gif.SetSolidBkgColorUsed(host::kFalse16);
    }
}

void Form1::Command2Click() {
    const int32_t answer = host::qt::ShowMessageBox(Window_.get(), ConfirmText(), kYesNoInformation, kConfirmTitle);
    if (answer != host::vbYes) return;
    // The outcome is not read here; it comes back through the two remote load events.
    ArrayGif(3)->LoadAnimatedGIF_Remote(Urls_.Load);
}

void Form1::Command3Click() {
    // The picture matters only when a new bouncing window is made; one that is already open is
    // brought forward with the picture it has.
    Forms_.ShowBouncing(Window_->Find<host::qt::PictureBox>("Picture1")->Picture());
}

void Form1::FrameChanged(int16_t index, const host::FrameChangedArgs& args) {
    // The handler is wired to the whole array, but the label follows element 2 alone.
    if (index != 2) return;
    Window_->Find<QLabel>("lblFrame", 2)->setText(QStringLiteral("Frame %1").arg(args.FrameIndex));
}

// Restarting at the end of the loops keeps an animation with a finite loop count running.
void Form1::LoopsEnded(int16_t index) { ArrayGif(index)->SetAction(kRestart); }

void Form1::RemoteLoadComplete(int16_t index, host::RemoteLoadCompleteArgs& args) {
    // Both outcomes disable the button and nothing in this class enables it again, so after the
    // first outcome the user cannot ask for another load from this window.
    Window_->Find<QPushButton>("Command2")->setEnabled(false);
    ucAniGIF& gif = *ArrayGif(index);
    gif.SetStretch(kStretchActualSize);  // the instance takes the arriving image's size
    gif.SetDelayAnimation(0);
    gif.SetMirrored(0);
    gif.SetEnabled(host::kTrue16);
    args.Cancel = host::kFalse16;
}

void Form1::RemoteLoadFailure(int16_t) {
    host::qt::ShowMessageBox(Window_.get(), FailureText(), kOkInformation, kApplicationTitle);
    Window_->Find<QPushButton>("Command2")->setEnabled(false);
}

}  // namespace quillmere::demo
