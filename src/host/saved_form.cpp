// SPDX-License-Identifier: MIT
// Writes and reads the host's saved-form data, every length checked against what is left.
#include "host/saved_form.h"

#include <set>

#include "bytes/byte_reader.h"
#include "host/wire_bytes.h"

namespace quillmere::host {
namespace {

// Stores a form as a flat list of elements and reads it back: signature, version and count, then
// for each element a fixed part, its name and its tagged properties. An element names its
// container by position in the list, so order carries the nesting. WriteSavedForm leaves out
// values equal to those of a default SavedElement, and ReadSavedForm fills in a default one, so
// changing a default changes what existing data means. Reading stops at the first error and
// returns no partial form.
constexpr uint8_t kMagic[6] = {'Q', 'M', 'F', 'O', 'R', 'M'};
// The reader accepts exactly this number; data with another version is refused as BadSignature.
constexpr uint16_t kVersion = 1;
// Applied on reading, before memory is reserved for the elements.
constexpr size_t kMaxElements = 4096;
constexpr size_t kMaxNameBytes = 255;

// These numbers are stored in the data, so an existing one must keep its value and meaning. A new
// property takes an unused number, which older readers skip.
enum class Tag : uint8_t {
    Caption = 1,
    ToolTip = 2,
    BackColor = 3,
    Visible = 4,
    Enabled = 5,
    Picture = 6,
    ScaleMode = 7,
    StartUpPosition = 8,
    WindowState = 9,
    Alignment = 10,
    BackStyle = 11,
    Stretch = 12,
    ClassName = 13,
    Settings = 14,
    Value = 15,
};

// A view without a copy: the text must outlive the span.
std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Reads a little-endian signed number of exactly size bytes. Flipping the sign bit and subtracting
// it extends the sign: FE FF is 0xFFFE, the flip gives 0x7FFE or 32766, and less 32768 that is -2.
std::optional<int64_t> Signed(std::span<const uint8_t> payload, size_t size) {
    if (payload.size() != size) return std::nullopt;
    uint64_t v = 0;
    for (size_t i = 0; i < size; ++i) v |= uint64_t(payload[i]) << (8 * i);
    const uint64_t signBit = uint64_t(1) << (8 * size - 1);
    return static_cast<int64_t>((v ^ signBit)) - static_cast<int64_t>(signBit);
}

// Applies one property; false when its payload does not fit its tag. Unknown tags are skipped.
bool ApplyProperty(SavedElement& e, uint8_t tag, std::span<const uint8_t> payload) {
    auto text = [&](std::string& field) {
        field.assign(payload.begin(), payload.end());
        return true;
    };
    auto i16 = [&](int16_t& field) {
        const auto v = Signed(payload, 2);
        if (!v) return false;
        field = static_cast<int16_t>(*v);
        return true;
    };
    auto flag = [&](bool& field) {
        // Only 0 and 1 are accepted, so a flag has a single stored form.
        if (payload.size() != 1 || payload[0] > 1) return false;
        field = payload[0] == 1;
        return true;
    };
    // Tag has a fixed underlying type, so casting a byte that matches no enumerator is well
    // defined; it passes through the switch.
    switch (static_cast<Tag>(tag)) {
        case Tag::Caption: return text(e.Caption);
        case Tag::ToolTip: return text(e.ToolTip);
        case Tag::ClassName: return text(e.ClassName);
        case Tag::BackColor: {
            const auto v = Signed(payload, 4);
            if (!v) return false;
            e.BackColor = OleColor{static_cast<int32_t>(*v)};
            return true;
        }
        case Tag::Visible: return flag(e.Visible);
        case Tag::Enabled: return flag(e.Enabled);
        case Tag::Stretch: return flag(e.Stretch);
        case Tag::Picture: e.Picture.assign(payload.begin(), payload.end()); return true;
        case Tag::Settings: e.Settings.assign(payload.begin(), payload.end()); return true;
        case Tag::ScaleMode: return i16(e.ScaleMode);
        case Tag::StartUpPosition: return i16(e.StartUpPosition);
        case Tag::WindowState: return i16(e.WindowState);
        case Tag::Alignment: return i16(e.Alignment);
        case Tag::BackStyle: return i16(e.BackStyle);
        case Tag::Value: return i16(e.Value);
    }
    // The caller has already taken the payload, so skipping an unknown tag leaves the reader at
    // the next property.
    return true;
}

bool KnownKind(uint64_t kind) {
    // Tests the raw number before it is cast to ElementKind. It relies on Form being the lowest
    // kind and Control the highest, without gaps between them.
    return kind >= uint64_t(ElementKind::Form) && kind <= uint64_t(ElementKind::Control);
}

}  // namespace

// Whatever is not passed keeps its default, and so takes no space when written.
SavedElement MakeElement(ElementKind kind, std::string name, int16_t index, uint16_t container,
                         int32_t leftTwips, int32_t topTwips, int32_t widthTwips, int32_t heightTwips) {
    SavedElement e;
    e.Kind = kind;
    e.Name = std::move(name);
    e.Index = index;
    e.Container = container;
    e.LeftTwips = leftTwips;
    e.TopTwips = topTwips;
    e.WidthTwips = widthTwips;
    e.HeightTwips = heightTwips;
    return e;
}

// The reader uses this to refuse a container that cannot have children, so a new container kind
// must be added here before its forms can be read.
bool HoldsElements(ElementKind kind) {
    return kind == ElementKind::Form || kind == ElementKind::Frame || kind == ElementKind::PictureBox;
}

std::string_view to_string(SavedFormError error) {
    switch (error) {
        case SavedFormError::Truncated: return "truncated";
        case SavedFormError::BadSignature: return "not saved-form data";
        case SavedFormError::BadElement: return "bad element";
        case SavedFormError::BadContainer: return "bad container";
        case SavedFormError::BadProperty: return "bad property";
        case SavedFormError::TooLarge: return "too large";
        case SavedFormError::TrailingBytes: return "bytes after the last element";
    }
    return "unknown";
}

// Checks nothing itself. For the result to be readable, the form must come first, containers must
// precede their contents, and counts and name lengths must keep within the reader's limits.
std::vector<uint8_t> WriteSavedForm(const SavedForm& form) {
    const SavedElement defaults;
    WireWriter out;
    out.Bytes(kMagic);
    out.U16(kVersion);
    out.U16(static_cast<uint16_t>(form.Elements.size()));
    for (const SavedElement& e : form.Elements) {
        out.U8(uint8_t(e.Kind));
        out.U16(e.Container);
        // The cast keeps the bits, so -1 is stored as 65535 and the reader's casts turn it back
        // into -1.
        out.U16(static_cast<uint16_t>(e.Index));
        out.U32(static_cast<uint32_t>(e.LeftTwips));
        out.U32(static_cast<uint32_t>(e.TopTwips));
        out.U32(static_cast<uint32_t>(e.WidthTwips));
        out.U32(static_cast<uint32_t>(e.HeightTwips));
        out.U16(static_cast<uint16_t>(e.Name.size()));
        out.Bytes(AsBytes(e.Name));
        // The number of properties is known only after they are written, so a 0 holds its place
        // and is patched at the end of the element.
        const size_t countAt = out.Size();
        out.U16(0);
        uint16_t count = 0;
        auto property = [&](Tag tag, std::span<const uint8_t> payload) {
            out.U8(uint8_t(tag));
            out.U32(static_cast<uint32_t>(payload.size()));
            out.Bytes(payload);
            ++count;
        };
        auto i16 = [&](Tag tag, int16_t value, int16_t defaultValue) {
            if (value == defaultValue) return;
            const auto v = static_cast<uint16_t>(value);
            const uint8_t payload[2] = {uint8_t(v), uint8_t(v >> 8)};
            property(tag, payload);
        };
        auto flag = [&](Tag tag, bool value, bool defaultValue) {
            if (value == defaultValue) return;
            const uint8_t payload[1] = {uint8_t(value ? 1 : 0)};
            property(tag, payload);
        };
        auto text = [&](Tag tag, std::string_view value) {
            if (!value.empty()) property(tag, AsBytes(value));
        };
        text(Tag::Caption, e.Caption);
        text(Tag::ToolTip, e.ToolTip);
        // Written whenever a colour is set, even 0, because no colour and colour 0 are different
        // states.
        if (e.BackColor) {
            const auto v = static_cast<uint32_t>(e.BackColor->Value);
            const uint8_t payload[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            property(Tag::BackColor, payload);
        }
        flag(Tag::Visible, e.Visible, defaults.Visible);
        flag(Tag::Enabled, e.Enabled, defaults.Enabled);
        if (!e.Picture.empty()) property(Tag::Picture, e.Picture);
        i16(Tag::ScaleMode, e.ScaleMode, defaults.ScaleMode);
        i16(Tag::StartUpPosition, e.StartUpPosition, defaults.StartUpPosition);
        i16(Tag::WindowState, e.WindowState, defaults.WindowState);
        i16(Tag::Alignment, e.Alignment, defaults.Alignment);
        i16(Tag::BackStyle, e.BackStyle, defaults.BackStyle);
        flag(Tag::Stretch, e.Stretch, defaults.Stretch);
        text(Tag::ClassName, e.ClassName);
        if (!e.Settings.empty()) property(Tag::Settings, e.Settings);
        i16(Tag::Value, e.Value, defaults.Value);
        out.PatchU16(countAt, count);
    }
    return out.Take();
}

SavedFormReadResult ReadSavedForm(std::span<const uint8_t> data) {
    auto fail = [](SavedFormError error) { return SavedFormReadResult{std::nullopt, error}; };
    bytes::ByteReader in(data);
    // Six bytes of signature, two of version and two of count. With these present the count below
    // can be dereferenced unchecked; shorter data is Truncated whatever it holds.
    if (data.size() < 10) return fail(SavedFormError::Truncated);
    if (!in.Match(kMagic) || in.ReadU16LE() != kVersion) return fail(SavedFormError::BadSignature);
    const uint64_t count = *in.ReadU16LE();
    // Even an empty form has one element, the form itself.
    if (count == 0) return fail(SavedFormError::BadElement);
    if (count > kMaxElements) return fail(SavedFormError::TooLarge);

    SavedForm form;
    form.Elements.reserve(size_t(count));
    for (uint64_t number = 0; number < count; ++number) {
        const auto kind = in.ReadU8();
        const auto container = in.ReadU16LE();
        const auto index = in.ReadU16LE();
        const auto left = in.ReadU32LE(), top = in.ReadU32LE(), width = in.ReadU32LE(), height = in.ReadU32LE();
        const auto nameLength = in.ReadU16LE();
        // Only the last of the fixed fields is tested before all are dereferenced, so this depends
        // on a read that runs short making the later ones fail too.
        if (!nameLength) return fail(SavedFormError::Truncated);
        if (!KnownKind(*kind)) return fail(SavedFormError::BadElement);
        if (*nameLength == 0 || *nameLength > kMaxNameBytes) return fail(SavedFormError::TooLarge);
        const auto name = in.Take(*nameLength);
        const auto propertyCount = in.ReadU16LE();
        if (!name || !propertyCount) return fail(SavedFormError::Truncated);

        SavedElement e;
        e.Kind = static_cast<ElementKind>(*kind);
        // Exactly the first element is the form.
        if ((number == 0) != (e.Kind == ElementKind::Form)) return fail(SavedFormError::BadElement);
        e.Container = static_cast<uint16_t>(*container);
        // A container must come earlier in the list: element 3 may name 0, 1 or 2. That rules out
        // cycles and keeps the index within the elements already stored. The form's own container
        // value is kept but not checked.
        if (number > 0 && (e.Container >= number || !HoldsElements(form.Elements[e.Container].Kind))) {
            return fail(SavedFormError::BadContainer);
        }
        e.Index = static_cast<int16_t>(static_cast<uint16_t>(*index));
        e.LeftTwips = static_cast<int32_t>(static_cast<uint32_t>(*left));
        e.TopTwips = static_cast<int32_t>(static_cast<uint32_t>(*top));
        e.WidthTwips = static_cast<int32_t>(static_cast<uint32_t>(*width));
        e.HeightTwips = static_cast<int32_t>(static_cast<uint32_t>(*height));
        e.Name.assign(name->begin(), name->end());

        // Started afresh for each element. A repeated tag is an error even when the tag is
        // unknown, so no property can silently overwrite an earlier one.
        std::set<uint8_t> seen;
        for (uint64_t p = 0; p < *propertyCount; ++p) {
            const auto tag = in.ReadU8();
            const auto length = in.ReadU32LE();
            if (!length) return fail(SavedFormError::Truncated);
            // The length comes from the data and can claim up to 4 GiB; ApplyProperty copies the
            // payload only after Take has found that many bytes.
            const auto payload = in.Take(*length);
            if (!payload) return fail(SavedFormError::Truncated);
            if (!seen.insert(uint8_t(*tag)).second) return fail(SavedFormError::BadProperty);
            if (!ApplyProperty(e, uint8_t(*tag), *payload)) return fail(SavedFormError::BadProperty);
        }
        form.Elements.push_back(std::move(e));
    }
    if (in.Remaining() != 0) return fail(SavedFormError::TrailingBytes);
    // The error is only a filler here, so callers must test the form before looking at it.
    return SavedFormReadResult{std::move(form), SavedFormError::Truncated};
}

std::optional<PropertyBag> SettingsOf(const SavedElement& element) {
    // An element saved without settings yields an empty bag, not a missing one.
    if (element.Settings.empty()) return PropertyBag{};
    return PropertyBag::FromContents(element.Settings);
}

}  // namespace quillmere::host
