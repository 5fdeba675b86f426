// SPDX-License-Identifier: MIT
// Splits one image's LZW stream at its clear codes by a scan that tracks code widths and string
// lengths only, and decodes each piece and places its pixels as soon as the scan has passed it.
#include "gif/lzw_split_decoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstring>

#include "gif/lzw_stream_parts.h"
#include "gif/sub_blocks.h"

namespace quillmere::gif {

uint64_t LzwPieces::EndBitOf(size_t piece) const {
    return piece + 1 < Pieces.size() ? Pieces[piece + 1].FirstBit : EndBit;
}

uint64_t LzwPieces::PixelsOf(size_t piece) const {
    const uint64_t end = piece + 1 < Pieces.size() ? Pieces[piece + 1].FirstPixel : Pixels;
    return end - Pieces[piece].FirstPixel;
}

std::optional<LzwPieces> GatherLzwPieces(std::span<const uint8_t> data, uint64_t pixels, size_t pieceCount,
                                         uint8_t* bytes) {
    if (data.empty() || !DecodableMinCodeSize(data[0]) || pieceCount == 0) return std::nullopt;
    const std::span<const uint8_t> blocks = data.subspan(1);
    // A chain cut short gives the bytes that are there, as the sequential decoder reads it.
    uint64_t size = 0;
    WalkSubBlocks(blocks, 0, [&](uint64_t at) {
        const uint64_t n = std::min<uint64_t>(blocks[at], blocks.size() - at - 1);
        std::memcpy(bytes + size, blocks.data() + at + 1, n);
        size += n;
    });
    std::memset(bytes + size, 0, kReadSlack);
    LzwPieces split;
    split.Bytes = bytes;
    split.BitCount = size * 8;
    split.MinCodeSize = data[0];
    split.Pixels = pixels;
    split.Pieces.resize(pieceCount);
    return split;
}

bool ScanLzwPieces(LzwPieces& split, const std::function<void(size_t found)>& found) {
    const uint32_t clearCode = 1u << split.MinCodeSize;
    const uint32_t endCode = clearCode + 1;
    const uint32_t literals = std::min<uint32_t>(clearCode, 256);
    // String lengths by code: 0 for the clear and end codes and literals above 255. One slot
    // more than codes exist takes the entries made while the table is full, unread.
    std::array<uint32_t, kMaxCodes + 1> length;
    std::fill_n(length.begin(), literals, 1u);
    std::fill(length.begin() + literals, length.begin() + endCode + 1, 0u);

    const uint8_t* const bits = split.Bytes;
    const uint64_t bitCount = split.BitCount;
    const size_t pieceCount = split.Pieces.size();
    split.Pieces[0] = {0, 0};
    size_t nextPiece = 1;
    uint64_t bitPos = 0;
    uint64_t delivered = 0;
    // At a clear code: the pieces whose first pixel has been reached start after it.
    const auto cleared = [&] {
        if (delivered > split.Pixels) return false;
        const size_t before = nextPiece;
        while (nextPiece < pieceCount && delivered < split.Pixels &&
               delivered >= nextPiece * split.Pixels / pieceCount) {
            split.Pieces[nextPiece++] = {bitPos, delivered};
        }
        if (nextPiece != before && found) found(nextPiece);
        return true;
    };
    const auto ended = [&] {
        if (delivered != split.Pixels) return false;
        split.EndBit = bitPos;
        for (; nextPiece < pieceCount; ++nextPiece) split.Pieces[nextPiece] = {bitPos, delivered};
        return true;
    };

    for (;;) {
        // The first code of the stream or after a clear code: a literal, which adds no entry.
        int width = split.MinCodeSize + 1;
        if (bitPos + uint64_t(width) > bitCount) return false;
        uint64_t word;
        std::memcpy(&word, bits + (bitPos >> 3), sizeof word);
        const uint32_t first = static_cast<uint32_t>(word >> (bitPos & 7)) & ((1u << width) - 1);
        bitPos += uint64_t(width);
        if (first == clearCode) {
            if (!cleared()) return false;
            continue;
        }
        if (first == endCode) return ended();
        if (first >= literals) return false;
        uint32_t prevLength = 1;
        delivered += 1;
        uint32_t next = clearCode + 2;
        // The codes after it, in runs of one width. Each one adds entry `next`, the previous
        // string and one byte, which is also the code's own string when it is the code being
        // defined; so the entry is noted before the code's length is looked up.
        for (;;) {
            uint64_t count = 0;
            uint32_t step = 1;
            if (width < kMaxCodeWidth) {
                count = next < (1u << width) ? (1u << width) - next : 1;
            } else if (next < kMaxCodes) {
                count = kMaxCodes - next;
            } else {
                count = kMaxCodes;  // the table is full: a clear code must come within as many
                step = 0;
            }
            const uint64_t present = (bitCount - bitPos) / uint64_t(width);
            const bool cut = present < count;
            count = std::min(count, present);
            const uint32_t mask = (1u << width) - 1;
            // Bounded by the position rather than a count of codes: one step fewer a code.
            const uint64_t runEnd = bitPos + count * uint64_t(width);
            bool clear = false;
            while (bitPos < runEnd) {
                std::memcpy(&word, bits + (bitPos >> 3), sizeof word);
                const uint32_t code = static_cast<uint32_t>(word >> (bitPos & 7)) & mask;
                length[next] = prevLength + 1;
                const uint32_t codeLength = length[code];
                if ((code > next) | (codeLength == 0)) [[unlikely]] {
                    bitPos += uint64_t(width);
                    if (code == endCode) return ended();
                    if (code != clearCode) return false;  // beyond the next free code, or a literal above 255
                    clear = true;
                    break;
                }
                bitPos += uint64_t(width);
                delivered += codeLength;
                prevLength = codeLength;
                next += step;
            }
            if (clear) {
                if (!cleared()) return false;
                break;
            }
            if (cut || step == 0) return false;
            if (width < kMaxCodeWidth) ++width;
        }
    }
}

GifDecodeResult DecodeGifImageDataSplit(std::span<const uint8_t> data, bool interlaced,
                                        const IndexTarget& target, size_t threads, const JobRunner& run,
                                        const SplitLimits& limits) {
    const bool usable = target.Base != nullptr && target.Width > 0 && target.Height > 0;
    const uint64_t pixels = usable ? uint64_t(target.Width) * uint64_t(target.Height) : 0;
    threads = size_t(std::min<uint64_t>(threads, pixels / std::max<uint64_t>(limits.MinThreadPixels, 1)));
    const uint64_t pieceCount =
        std::min<uint64_t>(std::max<uint64_t>(limits.MinPieces, threads * limits.PiecesPerThread),
                           pixels / std::max<uint64_t>(limits.MinPiecePixels, 1));
    if (threads < 2 || pieceCount < 2) {
        return DecodeGifImageData(data, interlaced, target);
    }
    // The work buffer the sequential decoder would use, grown by the gathered data: each piece
    // decodes into its own stretch of the stream's order, kept apart by the copy slack, and the
    // data follows.
    const size_t outBytes = pixels + pieceCount * kCopySlack;
    const Scratch scratch(outBytes + data.size() + kReadSlack);
    if (!scratch.Data()) return DecodeGifImageData(data, interlaced, target);
    uint8_t* const out = scratch.Data();
    std::optional<LzwPieces> split = GatherLzwPieces(data, pixels, pieceCount, out + outBytes);
    if (!split) return DecodeGifImageData(data, interlaced, target);

    // Job 0 scans; job k + 1 decodes piece k once the scan has found where it ends (the next
    // piece's start, or the end code), waiting on that piece's flag alone, and places its pixels.
    // Those are pixels the sequential decode delivers too, the same: the scan has found every code
    // up to there valid and no pixel too many. So a stream it rejects later is decoded again on
    // this thread over them.
    std::vector<std::atomic<int>> known(pieceCount);
    std::atomic<bool> scanned{false};
    std::atomic<bool> flawless{false};
    size_t told = 0;  // pieces whose flag is set, touched by the scan alone
    const auto tell = [&](size_t upTo) {
        for (; told < upTo; ++told) {
            known[told].store(1, std::memory_order_release);
            known[told].notify_all();
        }
    };
    const bool ran = run(threads, pieceCount + 1, [&](size_t job) {
        if (job == 0) {
            const bool whole = ScanLzwPieces(*split, [&](size_t found) { tell(found - 1); });
            flawless.store(whole, std::memory_order_relaxed);
            scanned.store(true, std::memory_order_release);
            tell(pieceCount);
            return;
        }
        const size_t k = job - 1;
        known[k].wait(0, std::memory_order_acquire);
        if (scanned.load(std::memory_order_acquire) && !flawless.load(std::memory_order_relaxed)) return;
        const LzwPiece& piece = split->Pieces[k];
        const size_t count = split->PixelsOf(k);
        uint8_t* const stretch = out + piece.FirstPixel + k * kCopySlack;
        [[maybe_unused]] const GifDecodeResult result = DecodeGatheredLzw(
            split->Bytes, piece.FirstBit, split->EndBitOf(k), split->MinCodeSize, stretch, count);
        assert(result.Error == GifDecodeError::None && result.PixelsWritten == count);
        CopyRows(stretch, piece.FirstPixel, count, interlaced, target);
    });
    if (!ran || !flawless.load(std::memory_order_relaxed))
        return DecodeGifImageData(data, interlaced, target);
    return {GifDecodeError::None, pixels};
}

}  // namespace quillmere::gif
