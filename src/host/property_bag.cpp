// SPDX-License-Identifier: MIT
// Property bags: case-insensitive keyed values with default elision, typed reads and a
// versioned binary form.
#include "host/property_bag.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "bytes/ascii_case.h"
#include "bytes/byte_reader.h"
#include "host/wire_bytes.h"
#include "platform/picture.h"

namespace quillmere::host {
namespace {

// Serialised form, all integers little-endian:
//
//   bag head     +0 magic "QMPB"  +4 u32 version (1)  +8 u32 entry count          12 bytes
//   entry head   +0 u32 key length  +4 key bytes  +k u8 value tag  +k+1 u64 payload length
//                                                                       13 + key bytes
//   payload      Empty: nothing; Int16, Bool16: i16; Int32: i32; Bytes: the bytes;
//                Picture: nothing for "no picture", else the picture head and the file bytes
//   picture head +0 magic "QPIC"  +4 u32 format (1 = GIF)  +8 u32 width px  +12 u32 height px
//                +16 i32 width himetric  +20 i32 height himetric                     24 bytes
//
// For the key "myGIF" the three heads add up to 12 + 18 + 24 = 54, so a bag holding only that
// picture has the GIF file's bytes from index 54 to its end; the control relies on this.
constexpr uint8_t kBagMagic[4] = {'Q', 'M', 'P', 'B'};
constexpr uint8_t kPictureMagic[4] = {'Q', 'P', 'I', 'C'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kPictureFormatGif = 1;
constexpr size_t kBagHeadBytes = 12;
constexpr size_t kEntryHeadFixedBytes = 13;
constexpr size_t kPictureHeadBytes = 24;

enum class ValueTag : uint8_t { Empty = 0, Int16 = 1, Int32 = 2, Bool16 = 3, Bytes = 4, Picture = 5 };

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

std::string FoldedKey(std::string_view key) {
    std::string folded(key);
    std::transform(folded.begin(), folded.end(), folded.begin(), bytes::AsciiLower);
    return folded;
}

bool KeysMatch(std::string_view a, std::string_view b) { return bytes::EqualsIgnoringAsciiCase(a, b); }

// The numeric reading of a value, for comparisons across the integer kinds (a stored int16 50
// equals an int32 default 50, and a Bool16 true equals -1).
std::optional<int64_t> NumericOf(const PropertyValue& value) {
    if (const auto* v = std::get_if<int16_t>(&value)) return *v;
    if (const auto* v = std::get_if<int32_t>(&value)) return *v;
    if (const auto* v = std::get_if<Bool16>(&value)) return v->Value;
    return std::nullopt;
}

std::string_view KindOf(const PropertyValue& value) {
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string_view("nothing"); },
                          [](int16_t) { return std::string_view("a 16-bit integer"); },
                          [](int32_t) { return std::string_view("a 32-bit integer"); },
                          [](Bool16) { return std::string_view("a boolean"); },
                          [](const ByteArray&) { return std::string_view("a byte array"); },
                          [](const PictureRef&) { return std::string_view("a picture"); },
                      },
                      value);
}

// "Nothing": no value at all, or a picture value without a picture.
bool IsNothing(const PropertyValue& value) {
    if (std::holds_alternative<std::monostate>(value)) return true;
    const auto* picture = std::get_if<PictureRef>(&value);
    return picture && !*picture;
}

// ---- Writing

void WritePayload(WireWriter& out, const PropertyValue& value) {
    std::visit(Overloaded{
                   [&](std::monostate) {
                       out.U8(uint8_t(ValueTag::Empty));
                       out.U64(0);
                   },
                   [&](int16_t v) {
                       out.U8(uint8_t(ValueTag::Int16));
                       out.U64(2);
                       out.U16(static_cast<uint16_t>(v));
                   },
                   [&](int32_t v) {
                       out.U8(uint8_t(ValueTag::Int32));
                       out.U64(4);
                       out.U32(static_cast<uint32_t>(v));
                   },
                   [&](Bool16 v) {
                       out.U8(uint8_t(ValueTag::Bool16));
                       out.U64(2);
                       out.U16(static_cast<uint16_t>(v.Value));
                   },
                   [&](const ByteArray& v) {
                       out.U8(uint8_t(ValueTag::Bytes));
                       out.U64(v.size());
                       out.Bytes(v);
                   },
                   [&](const PictureRef& v) {
                       out.U8(uint8_t(ValueTag::Picture));
                       if (!v) {
                           out.U64(0);
                           return;
                       }
                       const auto file = v->Bytes();
                       out.U64(kPictureHeadBytes + file.size());
                       out.Bytes(kPictureMagic);
                       out.U32(kPictureFormatGif);
                       out.U32(static_cast<uint32_t>(v->WidthPx()));
                       out.U32(static_cast<uint32_t>(v->HeightPx()));
                       out.U32(static_cast<uint32_t>(v->Width()));
                       out.U32(static_cast<uint32_t>(v->Height()));
                       out.Bytes(file);
                   },
               },
               value);
}

// ---- Reading: every read is checked against the bytes that remain.

std::optional<PropertyValue> ReadPayload(ValueTag tag, std::span<const uint8_t> payload) {
    bytes::ByteReader in(payload);
    switch (tag) {
        case ValueTag::Empty:
            if (!payload.empty()) return std::nullopt;
            return PropertyValue{};
        case ValueTag::Int16:
        case ValueTag::Bool16: {
            if (payload.size() != 2) return std::nullopt;
            const auto v = static_cast<int16_t>(*in.ReadU16LE());
            return tag == ValueTag::Int16 ? PropertyValue{v} : PropertyValue{Bool16{v}};
        }
        case ValueTag::Int32:
            if (payload.size() != 4) return std::nullopt;
            return PropertyValue{static_cast<int32_t>(*in.ReadU32LE())};
        case ValueTag::Bytes:
            return PropertyValue{ByteArray(payload.begin(), payload.end())};
        case ValueTag::Picture: {
            if (payload.empty()) return PropertyValue{PictureRef{}};
            if (payload.size() <= kPictureHeadBytes) return std::nullopt;
            if (!in.Match(kPictureMagic) || in.ReadU32LE() != kPictureFormatGif) return std::nullopt;
            // The sizes in the head are informative; the picture is rebuilt from its file bytes.
            const auto file = payload.subspan(kPictureHeadBytes);
            auto picture = platform::Picture::FromGifBytes(ByteArray(file.begin(), file.end()));
            if (!picture) return std::nullopt;
            return PropertyValue{PictureRef(std::move(picture))};
        }
    }
    return std::nullopt;
}

}  // namespace

bool ValuesEqual(const PropertyValue& a, const PropertyValue& b) {
    const auto numberA = NumericOf(a);
    const auto numberB = NumericOf(b);
    if (numberA || numberB) return numberA == numberB;
    if (IsNothing(a) || IsNothing(b)) return IsNothing(a) && IsNothing(b);
    if (const auto* bytesA = std::get_if<ByteArray>(&a)) {
        const auto* bytesB = std::get_if<ByteArray>(&b);
        return bytesB && *bytesA == *bytesB;
    }
    // Pictures are objects: equal only when they are the same one.
    const auto* pictureA = std::get_if<PictureRef>(&a);
    const auto* pictureB = std::get_if<PictureRef>(&b);
    return pictureA && pictureB && *pictureA == *pictureB;
}

const PropertyBag::Entry* PropertyBag::Find(std::string_view key) const {
    const auto it = std::find_if(Entries_.begin(), Entries_.end(),
                                 [&](const Entry& e) { return KeysMatch(e.Key, key); });
    return it == Entries_.end() ? nullptr : &*it;
}

void PropertyBag::WriteProperty(std::string_view key, const PropertyValue& value,
                                const PropertyValue& defaultValue) {
    const auto it = std::find_if(Entries_.begin(), Entries_.end(),
                                 [&](const Entry& e) { return KeysMatch(e.Key, key); });
    if (ValuesEqual(value, defaultValue)) {
        if (it != Entries_.end()) Entries_.erase(it);
        return;
    }
    if (it != Entries_.end()) {
        it->Value = value;
    } else {
        Entries_.push_back(Entry{std::string(key), value});
    }
}

std::nullopt_t PropertyBag::Refuse(std::string_view key, const Entry& entry, std::string_view wanted) const {
    std::string reason = "\"" + entry.Key + "\" holds " + std::string(KindOf(entry.Value));
    if (NumericOf(entry.Value)) reason += " out of range";
    reason += ", not " + std::string(wanted);
    ReadErrors_.push_back(PropertyReadError{std::string(key), std::move(reason)});
    return std::nullopt;
}

PropertyValue PropertyBag::ReadProperty(std::string_view key, const PropertyValue& defaultValue) const {
    const Entry* entry = Find(key);
    return entry ? entry->Value : defaultValue;
}

// Typed reads. An Empty stored value reads as the zero of every type, as a host's variants do.
std::optional<int16_t> PropertyBag::ReadInt16(std::string_view key, int16_t defaultValue) const {
    const Entry* entry = Find(key);
    if (!entry) return defaultValue;
    if (std::holds_alternative<std::monostate>(entry->Value)) return int16_t{0};
    const auto number = NumericOf(entry->Value);
    if (!number || *number < std::numeric_limits<int16_t>::min() ||
        *number > std::numeric_limits<int16_t>::max()) {
        return Refuse(key, *entry, "a 16-bit integer");
    }
    return static_cast<int16_t>(*number);
}

std::optional<int32_t> PropertyBag::ReadInt32(std::string_view key, int32_t defaultValue) const {
    const Entry* entry = Find(key);
    if (!entry) return defaultValue;
    if (std::holds_alternative<std::monostate>(entry->Value)) return 0;
    const auto number = NumericOf(entry->Value);
    if (!number) return Refuse(key, *entry, "a 32-bit integer");
    return static_cast<int32_t>(*number);
}

std::optional<Bool16> PropertyBag::ReadBool16(std::string_view key, Bool16 defaultValue) const {
    const Entry* entry = Find(key);
    if (!entry) return defaultValue;
    if (std::holds_alternative<std::monostate>(entry->Value)) return kFalse16;
    const auto number = NumericOf(entry->Value);
    if (!number) return Refuse(key, *entry, "a boolean");
    return Bool16::From(*number != 0);
}

std::optional<ByteArray> PropertyBag::ReadBytes(std::string_view key, const ByteArray& defaultValue) const {
    const Entry* entry = Find(key);
    if (!entry) return defaultValue;
    if (std::holds_alternative<std::monostate>(entry->Value)) return ByteArray{};
    if (const auto* bytes = std::get_if<ByteArray>(&entry->Value)) return *bytes;
    return Refuse(key, *entry, "a byte array");
}

std::optional<PictureRef> PropertyBag::ReadPicture(std::string_view key, const PictureRef& defaultValue) const {
    const Entry* entry = Find(key);
    if (!entry) return defaultValue;
    if (std::holds_alternative<std::monostate>(entry->Value)) return PictureRef{};
    if (const auto* picture = std::get_if<PictureRef>(&entry->Value)) return *picture;
    return Refuse(key, *entry, "a picture");
}

bool PropertyBag::Contains(std::string_view key) const { return Find(key) != nullptr; }

std::vector<std::string> PropertyBag::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(Entries_.size());
    for (const Entry& e : Entries_) keys.push_back(e.Key);
    return keys;
}

ByteArray PropertyBag::Contents() const {
    WireWriter out;
    out.Bytes(kBagMagic);
    out.U32(kVersion);
    out.U32(static_cast<uint32_t>(Entries_.size()));
    for (const Entry& e : Entries_) {
        out.U32(static_cast<uint32_t>(e.Key.size()));
        out.Bytes(std::span(reinterpret_cast<const uint8_t*>(e.Key.data()), e.Key.size()));
        WritePayload(out, e.Value);
    }
    return out.Take();
}

std::optional<PropertyBag> PropertyBag::FromContents(std::span<const uint8_t> contents) {
    bytes::ByteReader in(contents);
    if (contents.size() < kBagHeadBytes || !in.Match(kBagMagic) || in.ReadU32LE() != kVersion) {
        return std::nullopt;
    }
    const uint64_t count = *in.ReadU32LE();
    if (count > in.Remaining() / kEntryHeadFixedBytes) return std::nullopt;
    PropertyBag bag;
    bag.Entries_.reserve(size_t(count));
    // Keys seen so far, case-folded: a saved form may hold many, so each is checked in one step.
    std::unordered_set<std::string> seen;
    seen.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const auto keyLength = in.ReadU32LE();
        if (!keyLength) return std::nullopt;
        const auto key = in.Take(*keyLength);
        const auto tag = in.ReadU8();
        const auto payloadLength = in.ReadU64LE();
        if (!key || !tag || !payloadLength || *tag > uint8_t(ValueTag::Picture)) return std::nullopt;
        const auto payload = in.Take(*payloadLength);
        if (!payload) return std::nullopt;
        auto value = ReadPayload(static_cast<ValueTag>(*tag), *payload);
        std::string keyText(key->begin(), key->end());
        // A writer never stores one key twice; such a bag is not one of ours.
        if (!value || !seen.insert(FoldedKey(keyText)).second) return std::nullopt;
        bag.Entries_.push_back(Entry{std::move(keyText), std::move(*value)});
    }
    if (in.Remaining() != 0) return std::nullopt;
    return bag;
}

}  // namespace quillmere::host
