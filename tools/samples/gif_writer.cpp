// SPDX-License-Identifier: MIT
// Writes a GIF89a animation with one global colour table, a loop count and a graphic control
// for every frame.
#include "samples/gif_writer.h"

#include <bit>
#include <cassert>
#include <string_view>

#include "gif/gif_format.h"
#include "gif/lzw_encoder.h"

namespace quillmere::samples {
namespace {

constexpr uint8_t kFullColourResolution = 0x70;  // 8 bits per primary, in the screen's packed byte

void Word(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

std::vector<uint8_t> EncodeGif(const GifAnimation& animation) {
    const size_t tableSize = animation.GlobalTable.size();
    assert(std::has_single_bit(tableSize) && tableSize >= 2 && tableSize <= 256);
    const int bits = std::countr_zero(tableSize);  // 1..8
    // LZW needs at least 2 bits of code size even for a two-colour table.
    const uint8_t minCodeSize = static_cast<uint8_t>(bits < 2 ? 2 : bits);

    std::vector<uint8_t> out;
    for (const char c : std::string_view("GIF89a")) out.push_back(static_cast<uint8_t>(c));
    Word(out, animation.WidthPx);
    Word(out, animation.HeightPx);
    out.push_back(static_cast<uint8_t>(gif::kColorTableFlag | kFullColourResolution | (bits - 1)));
    out.push_back(animation.TransparentIndex);  // background colour index
    out.push_back(0);                           // no aspect ratio
    for (const Rgb& entry : animation.GlobalTable) out.insert(out.end(), entry.begin(), entry.end());

    out.insert(out.end(), {gif::kExtensionIntroducer, gif::kApplicationLabel, uint8_t{gif::kLoopApplication.size()}});
    out.insert(out.end(), gif::kLoopApplication.begin(), gif::kLoopApplication.end());
    out.insert(out.end(), {gif::kLoopBlockSize, 1});
    Word(out, animation.LoopCount);
    out.push_back(0);

    for (const GifFrame& frame : animation.Frames) {
        assert(frame.Indices.size() == size_t(frame.WidthPx) * frame.HeightPx && !frame.Indices.empty());
        out.insert(out.end(), {gif::kExtensionIntroducer, gif::kGraphicControlLabel, gif::kGraphicControlSize,
                               static_cast<uint8_t>((uint8_t(frame.Dispose) << 2) | gif::kTransparencyFlag)});
        Word(out, frame.DelayCs);
        out.push_back(animation.TransparentIndex);
        out.push_back(0);

        out.push_back(gif::kImageSeparator);
        Word(out, frame.Left);
        Word(out, frame.Top);
        Word(out, frame.WidthPx);
        Word(out, frame.HeightPx);
        out.push_back(0);  // no local table, not interlaced
        out.push_back(minCodeSize);
        out.resize(quillmere::gif::EncodeImageData(frame.Indices, out, out.size(), minCodeSize));
        out.push_back(0);  // sub-block terminator
    }
    out.push_back(gif::kTrailer);
    return out;
}

}  // namespace quillmere::samples
