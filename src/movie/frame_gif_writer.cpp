// SPDX-License-Identifier: MIT
// Writes the one-image GIF89a of an exported frame in one pass over its pixels.
#include "movie/frame_gif_writer.h"

#include <algorithm>
#include <cassert>

#include "gif/gif_format.h"
#include "movie/frame_gif.h"

namespace quillmere::movie {
namespace {

constexpr uint8_t kSignature[] = {'G', 'I', 'F', '8', '9', 'a'};
constexpr uint8_t kGlobalTable256 = gif::kColorTableFlag | gif::kColorTableSizeMask;  // 2^(7+1) entries
// Room for the header, the table and data of about one byte per pixel; the encoder grows it.
constexpr size_t kSpareBytes = 801;

void PutU16(std::vector<uint8_t>& out, size_t at, size_t value) {
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>(value >> 8 & 0xFF);
}

}  // namespace

uint64_t FrameGifPeakBytes(uint64_t width, uint64_t height) {
    constexpr uint64_t kMaxSide = 65535;  // a GIF's dimensions are 16 bits
    // The encoder's growth step, and the slack behind its last block.
    constexpr uint64_t kGrowthSlackBytes = 1024;
    const uint64_t first = std::min(width, kMaxSide) * std::min(height, kMaxSide) + kSpareBytes;
    // Data that outgrows the first buffer moves into one twice its size, which the worst data,
    // 12 bits a pixel, never fills; until the move is done both are held.
    return 2 * first + kGrowthSlackBytes;
}

std::vector<uint8_t> WriteFrameGif(const ExportImage& frame) {
    assert(frame.Colors.size() <= 256);
    std::vector<uint8_t> out(frame.Pixels.Width * frame.Pixels.Height + kSpareBytes, 0);
    std::copy(std::begin(kSignature), std::end(kSignature), out.begin());
    PutU16(out, gif::kScreenSizeOffset, frame.Pixels.Width);
    PutU16(out, gif::kScreenSizeOffset + 2, frame.Pixels.Height);
    out[gif::kScreenPackedOffset] = kGlobalTable256;

    size_t pos = movie::kFrameGifHeaderBytes;
    for (const uint32_t color : frame.Colors.first(std::min<size_t>(frame.Colors.size(), 256))) {
        out[pos++] = static_cast<uint8_t>(color >> 16);
        out[pos++] = static_cast<uint8_t>(color >> 8);
        out[pos++] = static_cast<uint8_t>(color);
    }
    // The header always declares 256 entries; the rest stay black.
    pos = movie::kFrameGifHeadBytes;

    if (frame.TransparentIndex) {
        const uint8_t control[movie::kGraphicControlBytes] = {
            gif::kExtensionIntroducer, gif::kGraphicControlLabel, gif::kGraphicControlSize,
            gif::kTransparencyFlag, 0, 0, *frame.TransparentIndex, 0};
        std::copy(std::begin(control), std::end(control), out.begin() + static_cast<ptrdiff_t>(pos));
        pos += movie::kGraphicControlBytes;
    }

    out[pos] = gif::kImageSeparator;  // left and top stay 0, the packed byte too
    std::copy_n(out.begin() + gif::kScreenSizeOffset, 4, out.begin() + static_cast<ptrdiff_t>(pos + 5));
    out[pos + gif::kImageDescriptorBytes] = gif::kDefaultMinCodeSize;
    const size_t end = gif::EncodeImageData(frame.Pixels, out, pos + gif::kImageDescriptorBytes + 1);

    // The encoder leaves zeros behind its last sub-block: the first is the terminator.
    out.resize(end + 2);
    out[end + 1] = gif::kTrailer;
    return out;
}

}  // namespace quillmere::movie
