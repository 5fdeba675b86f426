// SPDX-License-Identifier: MIT
// The one-image GIF that hands a single frame to the picture loader.
#include "movie/frame_gif.h"

#include <algorithm>
#include <array>

#include "gif/gif_format.h"
#include "gif/sub_blocks.h"
#include "movie/index_palette.h"

namespace quillmere::movie {
namespace {

using namespace gif;

constexpr uint8_t kGlobalTable256 = kColorTableFlag | kColorTableSizeMask;  // 2^(7+1) entries

// Stored bytes of the block starting at the 1-based position start, at most length of them.
size_t StoredBytes(std::span<const uint8_t> gifBytes, int64_t start, int64_t length) {
    if (start < 1 || length <= 0 || start > static_cast<int64_t>(gifBytes.size())) return 0;
    const int64_t available = static_cast<int64_t>(gifBytes.size()) - (start - 1);
    return static_cast<size_t>(std::min(length, available));
}

// Closes the data sub-blocks of an image block cut off at its end: the sub-block that runs past
// the end is shortened to the bytes present and a terminator follows. Returns the block's new
// length. dataStart is the offset of the first sub-block's length byte.
size_t CloseCutSubBlocks(std::span<uint8_t> block, size_t copied, size_t dataStart) {
    const std::span<const uint8_t> stored = block.first(copied);
    std::optional<size_t> lastLength;
    const SubBlockChain chain =
        WalkSubBlocks(stored, dataStart, [&](uint64_t at) { lastLength = static_cast<size_t>(at); });
    if (chain.Complete(stored)) return copied;
    if (lastLength) {
        // The last sub-block reaches the end or beyond it (that is where the walk left the bytes).
        const size_t present = copied - *lastLength - 1;
        block[*lastLength] = static_cast<uint8_t>(present);
        // A length byte with nothing after it has become the terminator itself.
        if (present == 0) return copied;
    }
    block[copied] = 0;
    return copied + 1;
}

}  // namespace

size_t FrameBlockRoom(std::span<const uint8_t> gifBytes, const FrameGifSource& frame) {
    const size_t stored = StoredBytes(gifBytes, frame.StartPos, frame.Length);
    return std::min(static_cast<size_t>(std::max(frame.Length, 0)), stored + 1);
}

void WriteFrameGifHead(std::span<uint8_t> buffer, std::span<const uint8_t> gifBytes) {
    const size_t header = std::min(kFrameGifHeaderBytes, gifBytes.size());
    std::fill_n(buffer.begin(), kFrameGifHeaderBytes, uint8_t{0});
    std::copy_n(gifBytes.begin(), header, buffer.begin());
    buffer[kScreenPackedOffset] |= kGlobalTable256;
    std::copy(IndexPalette.GifTable.begin(), IndexPalette.GifTable.end(),
              buffer.begin() + kFrameGifHeaderBytes);
}

std::optional<int32_t> AssembleFrameGif(std::span<uint8_t> buffer, std::span<const uint8_t> gifBytes,
                                        const FrameGifSource& frame) {
    size_t pos = kFrameGifHeadBytes;
    if (frame.ControlPos != 0) {
        // The payload (packed byte, delay, transparent index) comes from the file; the framing
        // is written as the fixed four-byte block the parser read it as.
        std::array<uint8_t, kGraphicControlSize> payload{};
        const int64_t payloadPos = int64_t{frame.ControlPos} + 3;
        const size_t stored = StoredBytes(gifBytes, payloadPos, kGraphicControlSize);
        if (stored != 0) std::copy_n(gifBytes.begin() + (payloadPos - 1), stored, payload.begin());
        if (buffer.size() < pos + kGraphicControlBytes) return std::nullopt;
        const uint8_t control[kGraphicControlBytes] = {
            kExtensionIntroducer, kGraphicControlLabel, kGraphicControlSize,
            static_cast<uint8_t>(payload[0] & ~kTransparencyFlag), payload[1], payload[2],
            payload[3], 0};
        std::copy_n(control, kGraphicControlBytes, buffer.data() + pos);
        pos += kGraphicControlBytes;
    }

    const size_t stored = StoredBytes(gifBytes, frame.StartPos, frame.Length);
    if (stored < kImageDescriptorBytes) return std::nullopt;
    const bool cut = stored < static_cast<size_t>(frame.Length);
    // Room for the block, the terminator a cut block gets, and the trailer.
    if (buffer.size() < pos + stored + (cut ? 1 : 0) + 1) return std::nullopt;
    const std::span<uint8_t> block = buffer.subspan(pos);
    std::copy_n(gifBytes.begin() + (frame.StartPos - 1), stored, block.begin());

    std::fill_n(block.begin() + 1, 4, uint8_t{0});
    std::copy_n(block.begin() + 5, 4, buffer.begin() + kScreenSizeOffset);

    size_t tableBytes = 0;
    if (frame.HasLocalTable) {
        tableBytes = 3 * size_t{ColorTableEntries(block[kImageDescriptorBytes - 1])};
        if (stored < kImageDescriptorBytes + tableBytes) return std::nullopt;
        std::copy_n(IndexPalette.GifTable.begin(), tableBytes, block.begin() + kImageDescriptorBytes);
    }

    size_t blockBytes = stored;
    if (cut) {
        // Sub-blocks follow the table and the LZW minimum code size.
        const size_t dataStart = std::min(kImageDescriptorBytes + tableBytes + 1, stored);
        blockBytes = CloseCutSubBlocks(block, stored, dataStart);
    }
    pos += blockBytes;
    buffer[pos] = kTrailer;
    return static_cast<int32_t>(pos + 1);
}

std::optional<FrameImageData> FrameImage(std::span<const uint8_t> gifBytes, const FrameGifSource& frame) {
    const size_t stored = StoredBytes(gifBytes, frame.StartPos, frame.Length);
    if (stored < kImageDescriptorBytes) return std::nullopt;
    const std::span<const uint8_t> block = gifBytes.subspan(size_t(frame.StartPos) - 1, stored);
    const uint8_t packed = block[kImageDescriptorBytes - 1];
    const size_t tableBytes = frame.HasLocalTable ? 3 * size_t{ColorTableEntries(packed)} : 0;
    if (stored < kImageDescriptorBytes + tableBytes) return std::nullopt;
    return FrameImageData{block.subspan(kImageDescriptorBytes + tableBytes), (packed & kInterlaceFlag) != 0};
}

}  // namespace quillmere::movie
