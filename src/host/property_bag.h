// SPDX-License-Identifier: MIT
// Property bags: keyed, typed settings a host saves with a form and hands back at creation.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/values.h"

namespace quillmere::platform {
class Picture;
}

namespace quillmere::host {

using PictureRef = std::shared_ptr<const platform::Picture>;
using ByteArray = std::vector<uint8_t>;

// Empty is "nothing" (no value); a picture value may also be a null PictureRef.
using PropertyValue = std::variant<std::monostate, int16_t, int32_t, Bool16, ByteArray, PictureRef>;

bool ValuesEqual(const PropertyValue& a, const PropertyValue& b);

// A stored value that a typed read could not convert to the type asked for.
struct PropertyReadError {
    std::string Key;     // as the reader asked for it
    std::string Reason;  // what was stored and what was wanted, for the host to report
    friend bool operator==(const PropertyReadError&, const PropertyReadError&) = default;
};

// Keys are matched without regard to ASCII case. A value equal to its default is not stored
// (and a stored value under that key is removed). An absent key reads as the default.
class PropertyBag {
public:
    void WriteProperty(std::string_view key, const PropertyValue& value,
                       const PropertyValue& defaultValue);
    PropertyValue ReadProperty(std::string_view key, const PropertyValue& defaultValue) const;

    // Typed reads: the stored value converted to the type asked for, or the default when the key
    // is absent. A stored value that cannot be converted gives std::nullopt and is recorded in
    // ReadErrors, so that the host learns which saved settings its control could not take while
    // the control goes on with the rest.
    std::optional<int16_t> ReadInt16(std::string_view key, int16_t defaultValue) const;
    std::optional<int32_t> ReadInt32(std::string_view key, int32_t defaultValue) const;
    std::optional<Bool16> ReadBool16(std::string_view key, Bool16 defaultValue) const;
    std::optional<ByteArray> ReadBytes(std::string_view key, const ByteArray& defaultValue) const;
    std::optional<PictureRef> ReadPicture(std::string_view key, const PictureRef& defaultValue) const;

    // Every refused typed read since the bag was made, in order.
    const std::vector<PropertyReadError>& ReadErrors() const { return ReadErrors_; }

    bool Contains(std::string_view key) const;
    size_t Size() const { return Entries_.size(); }
    // Keys in the order first written, as stored (original case).
    std::vector<std::string> Keys() const;

    // The serialised form. A picture made from a GIF file serialises as a 54-byte record head
    // followed by the file's bytes, so Contents() of a bag holding only the picture under
    // "myGIF" has the file's bytes from index 54 to the end.
    ByteArray Contents() const;
    static std::optional<PropertyBag> FromContents(std::span<const uint8_t> contents);

private:
    struct Entry {
        std::string Key;
        PropertyValue Value;
    };
    std::vector<Entry> Entries_;
    // A log kept beside the values: reading stays a const operation on the settings.
    mutable std::vector<PropertyReadError> ReadErrors_;
    const Entry* Find(std::string_view key) const;
    std::nullopt_t Refuse(std::string_view key, const Entry& entry, std::string_view wanted) const;
};

}  // namespace quillmere::host
