// SPDX-License-Identifier: MIT
// Handle and value types shared by the platform stand-ins: windows, device contexts, GDI objects.
#pragma once

#include <compare>
#include <cstdint>

namespace quillmere::platform {

// A handle is an opaque non-zero number issued by the layer that owns the object; 0 is "no object".
// Handles are looked up on every call, so a stale or foreign handle is refused, never dereferenced.
struct HandleValue {
    std::uintptr_t Value = 0;
    explicit operator bool() const { return Value != 0; }
    friend auto operator<=>(const HandleValue&, const HandleValue&) = default;
};

struct HWND : HandleValue {};
struct HDC : HandleValue {};
struct HGDIOBJ : HandleValue {};
struct HBITMAP : HGDIOBJ {};
struct HBRUSH : HGDIOBJ {};
struct HPEN : HGDIOBJ {};

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

// Right and bottom are exclusive.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const RECT&, const RECT&) = default;
};

// GDI colour: red in bits 0-7, green 8-15, blue 16-23 (the packing of an OLE colour without bit 31).
using COLORREF = uint32_t;

constexpr COLORREF RGB(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}

}  // namespace quillmere::platform
