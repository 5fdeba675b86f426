// SPDX-License-Identifier: MIT
// Value types that cross the control's public surface: 16-bit booleans and OLE colours (colour-table
// entries, blue in the low byte, stay plain 32-bit values).
#pragma once

#include <cstdint>

namespace quillmere::host {

// A 16-bit boolean: -1 is true, 0 is false. Any non-zero value reads as true.
struct Bool16 {
    int16_t Value = 0;
    static constexpr Bool16 True() { return Bool16{-1}; }
    static constexpr Bool16 False() { return Bool16{0}; }
    static constexpr Bool16 From(bool b) { return Bool16{static_cast<int16_t>(b ? -1 : 0)}; }
    constexpr explicit operator bool() const { return Value != 0; }
    friend constexpr bool operator==(Bool16, Bool16) = default;
};
constexpr Bool16 kTrue16 = Bool16::True();
constexpr Bool16 kFalse16 = Bool16::False();

// An OLE colour: red in bits 0-7, green 8-15, blue 16-23; bit 31 set names a system colour
// whose index is the low byte.
struct OleColor {
    int32_t Value = 0;
    constexpr bool IsSystemColor() const { return Value < 0; }
    constexpr int32_t SystemColorIndex() const { return Value & 0xFF; }
    static constexpr OleColor System(int32_t index) {
        return OleColor{static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(index & 0xFF))};
    }
    friend constexpr bool operator==(OleColor, OleColor) = default;
};

}  // namespace quillmere::host
