// SPDX-License-Identifier: MIT
// Tests the saved-form data: what the writer stores comes back field for field, and the reader
// refuses data that no writer makes, whatever the bytes.
#include "host/saved_form.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere::host {
namespace {

// Builds one form with five kinds of element, writes it to bytes and checks that reading gives the
// same fields back. The same bytes are then cut short or spoiled in one place to see that the
// reader refuses them, in the second case with a given error. The last test appends hand-made
// properties to a minimal form instead. The order of elements matters: the form comes first, and
// other tests reach the frame and the control by position.
SavedForm ExampleForm() {
    SavedForm form;
    SavedElement window;
    window.Kind = ElementKind::Form;
    window.Name = "Form1";
    window.LeftTwips = 165;
    window.TopTwips = 525;
    window.WidthTwips = 11235;
    window.HeightTwips = 6630;
    window.Caption = "纯代码GIF动画显示控件";
    window.BackColor = OleColor{0xC0E0FF};
    window.ScaleMode = kScaleModePixels;
    window.StartUpPosition = kStartUpWindowsDefault;
    form.Elements.push_back(window);

    SavedElement frame;
    frame.Kind = ElementKind::Frame;
    frame.Name = "Frame1";
    frame.Caption = "Frame1";
    frame.WidthTwips = 3255;
    form.Elements.push_back(frame);

    SavedElement control;
    control.Kind = ElementKind::Control;
    control.Name = "ucAniGIF";
    control.Index = 0;
    // Containers are given by position in Elements: 1 is the frame pushed just before. Inserting
    // an element ahead of it would make this point elsewhere.
    control.Container = 1;
    control.LeftTwips = -60;  // negative positions survive
    control.ClassName = "Quillmere.ucAniGIF";
    PropertyBag bag;
    bag.WriteProperty("GIF", ByteArray{'G', 'I', 'F', '8', '9', 'a', 0, 1, 2}, std::monostate{});
    bag.WriteProperty("Loops", int32_t{1000}, int32_t{0});
    // The settings are a whole serialised property bag nested as bytes in the element, which
    // SettingsOf turns back into a bag.
    control.Settings = bag.Contents();
    control.ToolTip = "Image loaded from Remote path";
    control.Enabled = false;
    form.Elements.push_back(control);

    SavedElement label;
    label.Kind = ElementKind::Label;
    label.Name = "lblFrame";
    label.Index = 3;
    label.Alignment = kAlignCenter;
    label.BackStyle = kBackStyleTransparent;
    label.Visible = false;
    form.Elements.push_back(label);

    SavedElement box;
    box.Kind = ElementKind::CheckBox;
    box.Name = "chkMirror";
    box.Value = 1;
    // These bytes are no image, yet they must come back unchanged: the field is carried as raw
    // bytes.
    box.Picture = {1, 2, 3};
    form.Elements.push_back(box);
    return form;
}

// Compares field by field with EXPECT, so one run reports each field that differs, under the
// element's name. A field added to SavedElement needs a line here, or its loss in the round trip
// goes unnoticed.
void ExpectSame(const SavedElement& have, const SavedElement& want) {
    SCOPED_TRACE(want.Name);
    EXPECT_EQ(have.Kind, want.Kind);
    EXPECT_EQ(have.Name, want.Name);
    EXPECT_EQ(have.Index, want.Index);
    EXPECT_EQ(have.Container, want.Container);
    EXPECT_EQ(have.LeftTwips, want.LeftTwips);
    EXPECT_EQ(have.TopTwips, want.TopTwips);
    EXPECT_EQ(have.WidthTwips, want.WidthTwips);
    EXPECT_EQ(have.HeightTwips, want.HeightTwips);
    EXPECT_EQ(have.Caption, want.Caption);
    EXPECT_EQ(have.ToolTip, want.ToolTip);
    EXPECT_EQ(have.BackColor, want.BackColor);
    EXPECT_EQ(have.Visible, want.Visible);
    EXPECT_EQ(have.Enabled, want.Enabled);
    EXPECT_EQ(have.Picture, want.Picture);
    EXPECT_EQ(have.ScaleMode, want.ScaleMode);
    EXPECT_EQ(have.StartUpPosition, want.StartUpPosition);
    EXPECT_EQ(have.WindowState, want.WindowState);
    EXPECT_EQ(have.Alignment, want.Alignment);
    EXPECT_EQ(have.BackStyle, want.BackStyle);
    EXPECT_EQ(have.Stretch, want.Stretch);
    EXPECT_EQ(have.Value, want.Value);
    EXPECT_EQ(have.ClassName, want.ClassName);
    EXPECT_EQ(have.Settings, want.Settings);
}

TEST(SavedForm, EveryFieldComesBackAsWritten) {
    const SavedForm form = ExampleForm();
    const SavedFormReadResult read = ReadSavedForm(WriteSavedForm(form));
    ASSERT_TRUE(read.Form) << to_string(read.Error);
    // The counts must agree before the loop, which indexes both lists by the size of the original.
    ASSERT_EQ(read.Form->Elements.size(), form.Elements.size());
    for (size_t i = 0; i < form.Elements.size(); ++i) ExpectSame(read.Form->Elements[i], form.Elements[i]);

    const std::optional<PropertyBag> settings = SettingsOf(read.Form->Elements[2]);
    ASSERT_TRUE(settings);
    // The key was written as "Loops"; bag keys match without regard to case, so the lower-case
    // name finds it.
    EXPECT_EQ(settings->ReadInt32("loops", 0), 1000);
    EXPECT_EQ(SettingsOf(read.Form->Elements[1])->Size(), 0u);  // no settings: an empty bag
}

TEST(SavedForm, EveryCutOfTheDataIsRefused) {
    const std::vector<uint8_t> data = WriteSavedForm(ExampleForm());
    for (size_t length = 0; length < data.size(); ++length) {
        const SavedFormReadResult read = ReadSavedForm(std::span(data).first(length));
        // Only the refusal is checked, not the error. ASSERT ends the test at the first cut that
        // is accepted, which keeps one fault from being reported for many lengths.
        ASSERT_FALSE(read.Form) << "cut at " << length;
    }
}

TEST(SavedForm, DataNoWriterMakesIsRefusedWithItsReason) {
    const std::vector<uint8_t> good = WriteSavedForm(ExampleForm());
    // Offsets in the data: the head is 10 bytes, the form element's kind is at 10 and its name
    // length at 31; frameAt is where the second element (the frame) starts.
    struct Case {
        const char* Name;
        // Takes the whole vector by reference so that a case can change its length as well as its
        // bytes, as the trailing byte case does.
        std::function<void(std::vector<uint8_t>&)> Spoil;
        SavedFormError Error;
    };
    // Elements follow one another and nothing comes after the last, so the size of a form holding
    // only the first element is the offset of the second. Computing it keeps the cases right when
    // the example window's caption or properties change.
    const size_t frameAt = [&] {
        SavedForm only;
        only.Elements.push_back(ExampleForm().Elements[0]);
        return WriteSavedForm(only).size();
    }();
    // The element count is 16 bits, little-endian, at offset 8: bytes 0x01 and 0x10 make 4097. The
    // example's five elements leave the high byte 0, so clearing the low byte alone gives none.
    // Only the form, at position 0, comes before the frame, so a container of 1 there names the
    // frame itself.
    const Case cases[] = {
        {"signature", [](auto& d) { d[0] = 'X'; }, SavedFormError::BadSignature},
        {"version", [](auto& d) { d[6] = 2; }, SavedFormError::BadSignature},
        {"no elements", [](auto& d) { d[8] = 0; }, SavedFormError::BadElement},
        {"too many elements", [](auto& d) { d[8] = 0x01; d[9] = 0x10; }, SavedFormError::TooLarge},
        {"first is not a form", [](auto& d) { d[10] = uint8_t(ElementKind::Frame); }, SavedFormError::BadElement},
        {"unknown kind", [&](auto& d) { d[frameAt] = 99; }, SavedFormError::BadElement},
        {"a second form", [&](auto& d) { d[frameAt] = uint8_t(ElementKind::Form); }, SavedFormError::BadElement},
        {"container not yet read", [&](auto& d) { d[frameAt + 1] = 1; }, SavedFormError::BadContainer},
        {"empty name", [](auto& d) { d[31] = 0; d[32] = 0; }, SavedFormError::TooLarge},
        {"trailing byte", [](auto& d) { d.push_back(0); }, SavedFormError::TrailingBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> data = good;
        c.Spoil(data);
        const SavedFormReadResult read = ReadSavedForm(data);
        ASSERT_FALSE(read.Form);
        EXPECT_EQ(read.Error, c.Error) << to_string(read.Error);
    }
}

TEST(SavedForm, PropertiesOfTheWrongSizeOrGivenTwiceAreRefusedAndUnknownOnesSkipped) {
    SavedForm form;
    SavedElement window;
    window.Kind = ElementKind::Form;
    window.Name = "F";
    form.Elements.push_back(window);
    // Only the kind and name are set, so no property is written. The helper below relies on that:
    // with properties present, the last two bytes would not be the count.
    const std::vector<uint8_t> head = WriteSavedForm(form);  // ends with a property count of 0
    auto withProperties = [&](uint16_t count, std::vector<uint8_t> properties) {
        // Drops the zero count and puts the given one in its place, low byte first, then adds the
        // raw properties. Each is a tag byte, a four-byte little-endian length and that many
        // payload bytes, so {4, 1, 0, 0, 0, 0} sets Visible to false. The count is not derived
        // from the list, so the two must be kept in step by hand.
        std::vector<uint8_t> data(head.begin(), head.end() - 2);
        data.push_back(uint8_t(count));
        data.push_back(uint8_t(count >> 8));
        data.insert(data.end(), properties.begin(), properties.end());
        return ReadSavedForm(data);
    };
    // tag 3 BackColor wants 4 bytes; tag 4 Visible wants one byte 0 or 1; tag 200 is unknown.
    EXPECT_EQ(withProperties(1, {3, 2, 0, 0, 0, 1, 2}).Error, SavedFormError::BadProperty);
    EXPECT_EQ(withProperties(1, {4, 1, 0, 0, 0, 7}).Error, SavedFormError::BadProperty);
    // Both copies are valid and equal, so it is the repeated tag that gets them refused.
    EXPECT_EQ(withProperties(2, {4, 1, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0}).Error, SavedFormError::BadProperty);
    // The length reads as 0x7FFFFFFF with no payload behind it. The error is Truncated, not
    // BadProperty, because the data ends before the claimed payload does.
    EXPECT_EQ(withProperties(1, {1, 0xFF, 0xFF, 0xFF, 0x7F}).Error, SavedFormError::Truncated);
    // The unknown property comes first on purpose. Visible reads as false only if the reader steps
    // over exactly the two payload bytes, 9 and 9, and resumes at tag 4.
    const SavedFormReadResult skipped = withProperties(2, {200, 2, 0, 0, 0, 9, 9, 4, 1, 0, 0, 0, 0});
    ASSERT_TRUE(skipped.Form);
    EXPECT_FALSE(skipped.Form->Elements[0].Visible);
}

}  // namespace
}  // namespace quillmere::host
