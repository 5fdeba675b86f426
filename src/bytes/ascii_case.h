// SPDX-License-Identifier: MIT
// The ASCII case fold of GIF identifiers and property keys, independent of the locale.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillmere::bytes {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a and b are the same in any mix of ASCII letter cases.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// File bytes seen as characters, for comparing identifiers.
inline std::string_view AsText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace quillmere::bytes
