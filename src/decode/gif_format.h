// The GIF block markers and fixed sizes shared by everything that reads or writes GIF bytes.
#pragma once

#include <cstdint>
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

}  // namespace quillmere::decode
