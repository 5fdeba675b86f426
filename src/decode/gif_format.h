// The GIF block markers and fixed sizes shared by everything that reads or writes GIF bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quillmere::decode {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;

constexpr uint8_t kGraphicControlSize = 4;  // packed byte, delay (2), transparent index
constexpr uint8_t kTransparencyFlag = 0x01;  // in the graphic control's packed byte
constexpr uint8_t kColorTableFlag = 0x80;    // in the screen and image descriptors' packed bytes

// The application extension that carries the loop count: sub-block size 3, id 1, count (2).
constexpr std::string_view kLoopApplication = "NETSCAPE2.0";
constexpr uint8_t kLoopBlockSize = 3;

// "GIF87a" or "GIF89a" in any mix of letter cases; false for fewer than six bytes.
constexpr size_t kSignatureLength = 6;
constexpr bool IsGifSignature(std::span<const uint8_t> head) {
    if (head.size() < kSignatureLength) return false;
    const auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c; };
    for (const std::string_view version : {std::string_view("gif87a"), std::string_view("gif89a")}) {
        bool same = true;
        for (size_t i = 0; i < kSignatureLength; ++i) same = same && lower(head[i]) == uint8_t(version[i]);
        if (same) return true;
    }
    return false;
}

}  // namespace quillmere::decode
