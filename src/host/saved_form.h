// SPDX-License-Identifier: MIT
// The host's saved-form data: one form's layout and the saved settings of its controls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/property_bag.h"
#include "host/values.h"

namespace quillmere::host {

enum class ElementKind : uint8_t {
    Form = 1,
    Frame = 2,          // a group box; holds other elements
    PictureBox = 3,     // holds other elements; has a picture
    CommandButton = 4,
    CheckBox = 5,
    Label = 6,
    ImageBox = 7,       // a windowless picture, stretched to its size when Stretch is set
    Control = 8,        // a windowless control of ClassName with its saved Settings
};
bool HoldsElements(ElementKind kind);

constexpr int16_t kNoIndex = -1;  // an element outside any control array

// Host scale modes a form or picture box may measure in.
constexpr int16_t kScaleModeTwips = 1;
constexpr int16_t kScaleModePixels = 3;
// Start-up positions of a form: where Left and Top say, or where the window system puts it.
constexpr int16_t kStartUpManual = 0;
constexpr int16_t kStartUpWindowsDefault = 3;
// Window states.
constexpr int16_t kWindowStateNormal = 0;
constexpr int16_t kWindowStateMinimized = 1;
constexpr int16_t kWindowStateMaximized = 2;
// Label alignment and back style.
constexpr int16_t kAlignLeft = 0;
constexpr int16_t kAlignRight = 1;
constexpr int16_t kAlignCenter = 2;
constexpr int16_t kBackStyleTransparent = 0;
constexpr int16_t kBackStyleOpaque = 1;

// One element. Positions and sizes are twips relative to its container's client area (for the
// form: the screen position and the client size). Text is UTF-8, as shown.
struct SavedElement {
    ElementKind Kind = ElementKind::Control;
    std::string Name;
    int16_t Index = kNoIndex;         // 0.. inside a control array
    uint16_t Container = 0;           // element number of its container (the form is 0)
    int32_t LeftTwips = 0;
    int32_t TopTwips = 0;
    int32_t WidthTwips = 0;
    int32_t HeightTwips = 0;
    std::string Caption;
    std::string ToolTip;
    std::optional<OleColor> BackColor;  // absent: the kind's own default colour
    bool Visible = true;
    bool Enabled = true;
    ByteArray Picture;                  // an image file (BMP, GIF, PNG); empty: none
    int16_t ScaleMode = kScaleModeTwips;        // forms and picture boxes
    int16_t StartUpPosition = kStartUpManual;   // forms
    int16_t WindowState = kWindowStateNormal;   // forms
    int16_t Alignment = kAlignLeft;             // labels
    int16_t BackStyle = kBackStyleOpaque;       // labels
    bool Stretch = false;                       // image boxes
    int16_t Value = 0;                          // check boxes: 0 clear, 1 ticked
    std::string ClassName;                      // controls, e.g. "Quillmere.ucAniGIF"
    ByteArray Settings;                         // controls: a PropertyBag's Contents()
};

// An element of kind, named name(index), in element container at a rectangle in twips; every
// other field at its default. What a program that makes saved data starts each element from.
SavedElement MakeElement(ElementKind kind, std::string name, int16_t index, uint16_t container,
                         int32_t leftTwips, int32_t topTwips, int32_t widthTwips, int32_t heightTwips);

// Element 0 is the form; every other element names an earlier element that holds elements as
// its container, so containers come before what they hold.
struct SavedForm {
    std::vector<SavedElement> Elements;
};

enum class SavedFormError {
    Truncated,     // the data ends inside a field
    BadSignature,  // not saved-form data, or a version this reader does not know
    BadElement,    // an unknown kind, a first element that is not the form, or a second form
    BadContainer,  // a container that is not an earlier element holding elements
    BadProperty,   // a property whose length does not fit its kind, or one given twice
    TooLarge,      // more elements or longer names than the format allows
    TrailingBytes, // bytes after the last element
};
std::string_view to_string(SavedFormError error);

struct SavedFormReadResult {
    std::optional<SavedForm> Form;
    SavedFormError Error = SavedFormError::Truncated;  // meaningful when Form is absent
};

// Serialised form, all integers little-endian:
//
//   head      +0 magic "QMFORM"  +6 u16 version (1)  +8 u16 element count (1..4096)     10 bytes
//   element   +0 u8 kind  +1 u16 container  +3 i16 index  +5 i32 left  +9 i32 top
//             +13 i32 width  +17 i32 height (twips)  +21 u16 name length (1..255)
//             +23 name bytes  +n u16 property count  then the properties
//   property  +0 u8 tag  +1 u32 length  +5 payload
//
// Tags and payloads: 1 Caption, 2 ToolTip, 13 ClassName (UTF-8 text); 3 BackColor (i32 OLE
// colour); 4 Visible, 5 Enabled, 12 Stretch (u8 0 or 1); 6 Picture, 14 Settings (bytes);
// 7 ScaleMode, 8 StartUpPosition, 9 WindowState, 10 Alignment, 11 BackStyle, 15 Value (i16).
// A property equal to its default is not written; a reader skips tags it does not know.
std::vector<uint8_t> WriteSavedForm(const SavedForm& form);
SavedFormReadResult ReadSavedForm(std::span<const uint8_t> data);

// The saved settings of a control element, ready for ReadProperties: an empty bag when it has
// none, nullopt when they are not a property bag's contents.
std::optional<PropertyBag> SettingsOf(const SavedElement& element);

}  // namespace quillmere::host
