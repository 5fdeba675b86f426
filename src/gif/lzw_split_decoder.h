// SPDX-License-Identifier: MIT
// Decodes one large GIF image on several threads: a scan of its LZW codes finds the clear codes
// that cut the stream into pieces that decode independently, and what pixels each delivers,
// while other threads already decode the pieces it has found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "gif/lzw_decoder.h"

namespace quillmere::gif {

// Runs job(k) once for every k in [0, jobCount) on up to `threads` threads (the calling one
// among them) and returns when all have run: true when every job ran to its end. Job k starts
// only once jobs 0..k-1 have started (job 0 never waits for another).
using JobRunner =
    std::function<bool(size_t threads, size_t jobCount, const std::function<void(size_t job)>& job)>;

// A piece starts afresh (at the data's start or just after a clear code) and delivers the stream
// pixels up to the next piece's first one. Pieces that start at the same place deliver nothing
// but the last of them.
struct LzwPiece {
    uint64_t FirstBit = 0;    // in the gathered bytes
    uint64_t FirstPixel = 0;  // in the stream's order
};

struct LzwPieces {
    const uint8_t* Bytes = nullptr;  // the sub-blocks' data in one run, then 8 zero bytes
    uint64_t BitCount = 0;
    int MinCodeSize = 0;           // 1..11
    uint64_t Pixels = 0;           // the image's
    std::vector<LzwPiece> Pieces;  // piece 0 starts at 0; the others once the scan finds them
    uint64_t EndBit = 0;           // just past the end code, once the scan has found it

    uint64_t EndBitOf(size_t piece) const;
    uint64_t PixelsOf(size_t piece) const;
};

// The data of one image (from the minimum-code-size byte on) gathered into bytes, which has room
// for data.size() + 8, for a scan into pieceCount (>= 1) pieces; nothing when the minimum code
// size is not 1..11.
std::optional<LzwPieces> GatherLzwPieces(std::span<const uint8_t> data, uint64_t pixels, size_t pieceCount,
                                         uint8_t* bytes);

// Reads the codes without producing pixels, by the decoder's rules for code widths and the table,
// with each string's length in place of the string. Piece k starts at the first clear code by
// which k * Pixels / pieceCount pixels have been delivered; found(n) is called each time pieces
// 0..n-1 have their starts. True, with every start and EndBit set, when the stream is flawless:
// every code valid, exactly Pixels pixels and then the end code. False too for a stream not worth
// cutting: one whose table stays full, without a clear code, for 4096 codes.
bool ScanLzwPieces(LzwPieces& pieces, const std::function<void(size_t found)>& found = {});

// Which images are split, and into how many pieces.
struct SplitLimits {
    // A thread for every so many pixels, and an image with fewer than two decodes on one.
    uint64_t MinThreadPixels = uint64_t{1} << 17;
    uint64_t MinPiecePixels = uint64_t{1} << 15;
    // Pieces enough for the scan's thread to take its share once the scan is over, and for a
    // thread slowed by other work to hold up little; each costs the scan a wake-up.
    size_t MinPieces = 16;
    size_t PiecesPerThread = 2;
};

// DecodeGifImageData on up to `threads` threads of run: pixels, result and the rows left
// untouched are those of DecodeGifImageData in every case. An image with too few pixels for two
// threads, a stream the scan does not accept, or a run that fails is decoded by
// DecodeGifImageData on this thread (after the scan's time, when the scan has rejected it). Holds
// the work buffer DecodeGifImageData holds, plus the image's data and 16 bytes a piece.
GifDecodeResult DecodeGifImageDataSplit(std::span<const uint8_t> data, bool interlaced,
                                        const IndexTarget& target, size_t threads, const JobRunner& run,
                                        const SplitLimits& limits = {});

}  // namespace quillmere::gif
