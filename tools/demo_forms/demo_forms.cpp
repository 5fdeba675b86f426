// SPDX-License-Identifier: MIT
// Lays out Form1 and Form2 and saves each control's settings into its property bag.
#include "demo_forms/demo_forms.h"

#include <string>
#include <utility>
#include <vector>

#include "host/property_bag.h"
#include "samples/samples.h"

namespace quillmere::demo_forms {
namespace {

using host::Bool16;
using host::ByteArray;
using host::ElementKind;
using host::OleColor;
using host::PropertyBag;
using host::SavedElement;
using host::SavedForm;

// Each of the two public functions fills a FormBuilder, the window first as element 0, and takes
// the finished SavedForm out at the end. A container goes in before the elements it holds, because
// they name it by its element number, read with Last() right after it was added. AddControl turns
// a Settings value into property-bag bytes through Contents and stores them on the element, so the
// animations travel inside the form data. The references that Add and AddControl return are used
// only until the next Add, which may move the elements.
constexpr std::string_view kClassName = "Quillmere.ucAniGIF";
// The lowest byte is red and the third is blue, the reverse of a web colour: 0xC0E0FF holds blue
// 0xC0, green 0xE0, red 0xFF.
constexpr OleColor kMainFormColor{0xC0E0FF};  // red 255, green 224, blue 192
constexpr OleColor kPictureColor{0x8080FF};   // red 255, green 128, blue 128

// Builds one form's elements in order; each element names its container by element number.
class FormBuilder {
public:
    // An element's number is its position in the list, so inserting an Add call shifts the numbers
    // of the elements after it. Finish with the returned reference before adding again: the list
    // may move its elements when it grows.
    SavedElement& Add(ElementKind kind, std::string name, int16_t index, uint16_t container, int32_t left,
                      int32_t top, int32_t width, int32_t height) {
        Form_.Elements.push_back(
            host::MakeElement(kind, std::move(name), index, container, left, top, width, height));
        return Form_.Elements.back();
    }
    // The number of the newest element: with three added it gives 2. Needs at least one Add before
    // it, as an empty form would wrap to 65535.
    uint16_t Last() const { return static_cast<uint16_t>(Form_.Elements.size() - 1); }
    // Moves the form out and so empties the builder: call it last.
    SavedForm Take() { return std::move(Form_); }

private:
    SavedForm Form_;
};

// A control's saved settings as the control writes them: a value equal to its default is not
// stored. Keys are in the lower case of the host's own saved data; the bag matches them
// without regard to case.
struct Settings {
    ByteArray Gif;
    // The initial values from here on repeat the defaults in Contents and must change together
    // with them, or a field left alone would be stored and a changed one could be dropped.
    int16_t Delay = 50;
    int32_t Stretch = 1;
    int32_t Loops = 0;
    int32_t Mirror = 0;
    bool Enabled = true;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
};

// Passes each value with its default, in the same integer type. For the leopard in Form1 (delay
// 45, loops 1000) the bag keeps gif, delay and loops; the other five equal their defaults and are
// left out.
ByteArray Contents(const Settings& s) {
    PropertyBag bag;
    bag.WriteProperty("gif", s.Gif, std::monostate{});
    bag.WriteProperty("delay", s.Delay, int16_t{50});
    bag.WriteProperty("stretch", s.Stretch, int32_t{1});
    bag.WriteProperty("loops", s.Loops, int32_t{0});
    bag.WriteProperty("mirror", s.Mirror, int32_t{0});
    bag.WriteProperty("enabled", Bool16::From(s.Enabled), host::kTrue16);
    bag.WriteProperty("offsetx", s.OffsetX, int32_t{0});
    bag.WriteProperty("offsety", s.OffsetY, int32_t{0});
    return bag.Contents();
}

// The settings are turned into bytes here, so later changes to them do not reach the element. The
// returned reference is for properties outside the bag, such as the tool tip.
SavedElement& AddControl(FormBuilder& form, std::string name, int16_t index, uint16_t container, int32_t left,
                         int32_t top, int32_t width, int32_t height, const Settings& settings) {
    SavedElement& e = form.Add(ElementKind::Control, std::move(name), index, container, left, top, width, height);
    e.ClassName = std::string(kClassName);
    e.Settings = Contents(settings);
    return e;
}

// A label with no caption, centred, over whatever lies beneath it.
void AddFrameLabel(FormBuilder& form, int16_t index, uint16_t container, int32_t left, int32_t top) {
    // All frame labels share one name and size; the index tells them apart and equals that of the
    // ucAniGIF element the label belongs to.
    SavedElement& e = form.Add(ElementKind::Label, "lblFrame", index, container, left, top, 1800, 285);
    e.Alignment = host::kAlignCenter;
    e.BackStyle = host::kBackStyleTransparent;
}

}  // namespace

// Container 0 is the window itself, so elements given 0 lie directly on it. Frame1 becomes element
// 1 and Picture1 element 4, after the frame's animation and label.
SavedForm MainForm() {
    FormBuilder form;
    SavedElement& window = form.Add(ElementKind::Form, "Form1", host::kNoIndex, 0, 165, 525, 11235, 6630);
    window.Caption = "纯代码GIF动画显示控件";
    window.BackColor = kMainFormColor;
    window.ScaleMode = host::kScaleModePixels;
    window.StartUpPosition = host::kStartUpWindowsDefault;

    form.Add(ElementKind::Frame, "Frame1", host::kNoIndex, 0, 210, 210, 3255, 1800).Caption = "Frame1";
    // Taken before the next Add, after which Last() would name the animation instead of the frame.
    const uint16_t frame1 = form.Last();
    AddControl(form, "ucAniGIF", 0, frame1, 525, 480, 2100, 900,
               {.Gif = samples::LeopardGif(), .Delay = 45, .Loops = 1000});
    AddFrameLabel(form, 0, frame1, 765, 1425);

    SavedElement& picture = form.Add(ElementKind::PictureBox, "Picture1", host::kNoIndex, 0, 210, 2250, 5610, 2730);
    picture.BackColor = kPictureColor;
    picture.Picture = samples::MeadowBmp();
    const uint16_t picture1 = form.Last();
    AddControl(form, "ucAniGIF", 2, picture1, 1995, 105, 3375, 2250, {.Gif = samples::BeetleGif(), .Loops = 25});
    // No GIF is given here, so the Gif field stays an empty array; Enabled differs from its
    // default and is stored.
    AddControl(form, "ucAniGIF", 3, picture1, 390, 900, 1290, 750, {.Enabled = false}).ToolTip =
        "Image loaded from Remote path";
    AddFrameLabel(form, 2, picture1, 2880, 2385);
    AddFrameLabel(form, 3, picture1, 135, 2340);

    // The index counts within the ucAniGIF array and is independent of the adding order: 1 comes
    // after 2 and 3 here.
    AddControl(form, "ucAniGIF", 1, 0, 3540, 60, 2250, 1905,
               {.Gif = samples::SwanGif(), .Loops = 1000, .Mirror = 1});
    AddFrameLabel(form, 1, 0, 3840, 1995);
    AddControl(form, "ucAniGIF1", host::kNoIndex, 0, 5940, 465, 4860, 1080, {.Gif = samples::BannerGif()});
    AddControl(form, "ucAniGIF2", host::kNoIndex, 0, 7860, 2280, 195, 225, {.Gif = samples::BlinkerGif()});

    struct Button {
        const char* Caption;
        const char* ToolTip;
    };
    constexpr Button kPlayback[] = {
        {"停止", "Stops animation and displays 1st frame"},
        {"暂停", "Pauses animation at current frame"},
        {"前进", "Moves animation to next frame"},
        {"播放", "Resume animation"},
    };
    // Listed, not computed, because the steps differ: 840, then 855 twice. With buttons 780 wide
    // the gaps are 60, 75 and 75.
    constexpr int32_t kPlaybackLeft[] = {255, 1095, 1950, 2805};
    // The bound must match the length of both tables above; i is also the button's index in the
    // Command1 array.
    for (int16_t i = 0; i < 4; ++i) {
        SavedElement& b = form.Add(ElementKind::CommandButton, "Command1", i, 0, kPlaybackLeft[i], 5085, 780, 420);
        b.Caption = kPlayback[i].Caption;
        b.ToolTip = kPlayback[i].ToolTip;
    }
    form.Add(ElementKind::CommandButton, "Command2", host::kNoIndex, 0, 255, 5625, 3330, 420).Caption = "从网络加载 GIF";
    form.Add(ElementKind::CommandButton, "Command3", host::kNoIndex, 0, 795, 6135, 2460, 405).Caption = "移动动画";

    form.Add(ElementKind::CheckBox, "chkMirror", host::kNoIndex, 0, 3705, 5040, 2055, 330).Caption = "镜像";
    form.Add(ElementKind::CheckBox, "chkModPal", host::kNoIndex, 0, 3705, 5445, 2100, 330).Caption = "甲壳虫颜色翻转显示";
    form.Add(ElementKind::CheckBox, "chkModClrTbl2", host::kNoIndex, 0, 3705, 5850, 2100, 330).Caption = "奔豹灰度显示";
    form.Add(ElementKind::CheckBox, "chkSolidBkg", host::kNoIndex, 0, 3705, 6240, 2100, 330).Caption = "天鹅显示背景色";
    return form.Take();
}

SavedForm BouncingForm() {
    FormBuilder form;
    SavedElement& window = form.Add(ElementKind::Form, "Form2", host::kNoIndex, 0, 60, 450, 5085, 3195);
    window.Caption = "Form2";
    window.StartUpPosition = host::kStartUpWindowsDefault;

    form.Add(ElementKind::ImageBox, "Image1", host::kNoIndex, 0, 300, 480, 4380, 1620).Stretch = true;
    // Stretch 0 differs from the default 1 and is therefore stored, as are the loop count and both
    // negative offsets.
    AddControl(form, "ucAniGIF1", host::kNoIndex, 0, 615, 810, 945, 1020,
               {.Gif = samples::BouncerGif(), .Stretch = 0, .Loops = 1, .OffsetX = -18, .OffsetY = -16});
    form.Add(ElementKind::Label, "Label1", host::kNoIndex, 0, 675, 2295, 3495, 555).Caption =
        "Resize form horizontally to have some fun bouncing this GIF back and forth like a ball";
    SavedElement& note = form.Add(ElementKind::Label, "Label2", host::kNoIndex, 0, 300, 2160, 4560, 1110);
    // A label shows "&&" as one ampersand; a single one would mark the next letter as an access
    // key.
    note.Caption =
        "Note: This GIF uses the XOffset, YOffset, && Clip stretch properties.  This is because the GIF "
        "overall dimensions are far greater than the actual images.  To see what I mean, change Stretch "
        "property to Actual Size, and make XOffset && YOffset both zero.";
    // Shown, it would overlap Label1, whose area (675 to 4170 across, 2295 to 2850 down) lies
    // wholly inside this one's.
    note.Visible = false;
    return form.Take();
}

}  // namespace quillmere::demo_forms
