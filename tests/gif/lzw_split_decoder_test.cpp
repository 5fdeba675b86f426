// SPDX-License-Identifier: MIT
// Tests the image decoder that splits the LZW stream at its clear codes: whatever the stream, it
// gives the pixels, the result and the untouched rows of the decoder on one thread, and the scan
// cuts exactly the streams it can decode whole.
#include "gif/lzw_split_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gif/lzw_encoder.h"
#include "gif/lzw_stream_parts.h"
#include "platform/workers/worker_pool.h"
#include "support/lzw_code_stream.h"

namespace quillmere::gif {
namespace {

using testing::CodeStream;

constexpr int32_t kWidth = 97;  // generated images are this wide
constexpr uint8_t kGuard = 0xEE;
constexpr size_t kThreads = 4;
// Every image is split, into up to 16 pieces.
constexpr SplitLimits kSplitAll{
    .MinThreadPixels = 1, .MinPiecePixels = 1, .MinPieces = 16, .PiecesPerThread = 4};

std::vector<uint8_t> RandomIndices(size_t count, uint32_t seed, int bits) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> indices(count);
    for (uint8_t& i : indices) i = static_cast<uint8_t>(rng() & ((1u << bits) - 1));
    return indices;
}

struct Stream {
    std::vector<uint8_t> Data;
    int32_t Width = kWidth;
    int32_t Height = 0;
};

// Our encoder's data for random indices: a clear code each time the table fills.
Stream Encoded(int32_t width, int32_t height, uint8_t minCodeSize, uint32_t seed) {
    Stream stream{{minCodeSize}, width, height};
    const auto indices = RandomIndices(size_t(width) * size_t(height), seed, minCodeSize);
    stream.Data.resize(EncodeImageData(indices, stream.Data, 1, minCodeSize) + 1);
    return stream;
}

// What to do to a generated stream besides writing it.
enum class Flaw { None, BadCodeInLastRun, LiteralAbove255InLastRun, NoEndCode };

// Runs of random valid codes, each run after a clear code (0 codes: two clear codes in a row),
// then literals up to a whole number of kWidth rows, and the end code. Pixels are counted by
// string lengths as the codes are chosen.
Stream Generated(uint8_t minCodeSize, const std::vector<size_t>& runs, uint32_t seed,
                 Flaw flaw = Flaw::None) {
    std::mt19937 rng(seed);
    CodeStream codes(minCodeSize);
    const uint32_t clearCode = codes.ClearCode();
    const uint32_t literals = std::min<uint32_t>(clearCode, 256);
    std::vector<uint32_t> length(4097, 1);
    uint32_t prevLength = 0;
    uint64_t pixels = 0;
    const auto put = [&](uint32_t code, bool first) {
        const uint32_t next = codes.Next();
        if (!first) length[next] = prevLength + 1;
        prevLength = code < literals ? 1 : length[code];
        pixels += prevLength;
        codes.Code(code);
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        codes.Clear();
        for (size_t i = 0; i < runs[r]; ++i) {
            if (i == 0) {
                put(rng() % literals, true);
                continue;
            }
            const bool last = r + 1 == runs.size();
            if (last && i == runs[r] / 2 && flaw == Flaw::BadCodeInLastRun) {
                codes.Code(std::min(codes.Next() + 1, 4095u));
                continue;
            }
            if (last && i == runs[r] / 2 && flaw == Flaw::LiteralAbove255InLastRun) {
                codes.Code(300);
                continue;
            }
            // A literal, a string of the table or the code being defined, if it fits the width.
            const uint32_t top = std::min({codes.Next(), 4095u, (1u << codes.Width()) - 1});
            const uint32_t strings = top + 1 - (clearCode + 2);
            const uint32_t pick = rng() % (literals + strings);
            put(pick < literals ? pick : clearCode + 2 + (pick - literals), false);
        }
    }
    while (pixels % kWidth != 0) put(rng() % literals, false);
    if (flaw != Flaw::NoEndCode) codes.End();
    return {codes.Bytes(), kWidth, int32_t(pixels / kWidth)};
}

// Runs every job on the calling thread, in order.
bool InOrder(size_t, size_t jobCount, const std::function<void(size_t)>& job) {
    for (size_t k = 0; k < jobCount; ++k) job(k);
    return true;
}

// Runs every job on the pool's threads.
bool OnThreads(size_t threads, size_t jobCount, const std::function<void(size_t)>& job) {
    return platform::ParallelJobs(threads, jobCount, job).Wait();
}

// Runs every job, then reports that one failed.
bool Failing(size_t threads, size_t jobCount, const std::function<void(size_t)>& job) {
    InOrder(threads, jobCount, job);
    return false;
}

// The rows of width x height inside guard bytes (row gaps included), bottom-up, and what the
// decode reported.
struct Decoded {
    std::vector<uint8_t> Bytes;
    GifDecodeResult Result;
};

template <class Decode>
Decoded DecodeRows(int32_t width, int32_t height, Decode&& decode) {
    constexpr int32_t kGap = 3;
    const ptrdiff_t stride = width + kGap;
    Decoded decoded;
    decoded.Bytes.assign(size_t(stride) * size_t(height) + 2 * kGap, kGuard);
    const IndexTarget target{decoded.Bytes.data() + kGap + (height - 1) * stride, -stride, width, height};
    decoded.Result = decode(target);
    return decoded;
}

bool ScanAccepts(const Stream& stream, size_t pieceCount) {
    std::vector<uint8_t> gathered(stream.Data.size() + 8);
    std::optional<LzwPieces> pieces = GatherLzwPieces(
        stream.Data, uint64_t(stream.Width) * uint64_t(stream.Height), pieceCount, gathered.data());
    return pieces && ScanLzwPieces(*pieces);
}

TEST(SplitImageDecoderTest, DecodesAsOnOneThread) {
    struct Case {
        std::string name;
        Stream stream;
        bool interlaced = false;
        bool split = true;  // whether the scan accepts the stream and the pieces decode it
    };
    std::vector<Case> cases = {
        {"our encoder, 300x200", Encoded(300, 200, 8, 1)},
        {"our encoder, 300x200, interlaced", Encoded(300, 200, 8, 2), true},
        {"clears at odd places, two in a row", Generated(8, {1, 2, 0, 3000, 7, 1, 5000, 0, 0, 40, 2500}, 3)},
        {"one long run between short ones", Generated(3, {10, 7000, 10}, 4), true},
        {"runs longer and shorter than a piece", Generated(5, {200, 4000, 5, 6000, 900, 3}, 5)},
        {"minimum code size 9", Generated(9, {3000, 5000, 100}, 6)},
        {"minimum code size 11", Generated(11, {3000, 1, 2000}, 7)},
        {"only clears between runs of one code", Generated(2, std::vector<size_t>(300, 1), 8)},
        {"data after the end code",
         [] {
             Stream stream = Generated(8, {4000, 4000}, 9);
             stream.Data.insert(stream.Data.end() - 1, {3, 0xAB, 0xCD, 0xEF});
             return stream;
         }()},
        {"table full for 4096 codes without a clear", Generated(4, {4086 + 4096, 50}, 10), false, false},
        {"no clear code but the first, one piece", Generated(8, {2000}, 11)},
        {"cut in the middle of a piece",
         [] {
             Stream stream = Encoded(300, 200, 8, 12);
             stream.Data.resize(stream.Data.size() * 3 / 5);
             return stream;
         }(),
         true, false},
        {"bad code in the last piece", Generated(8, {4000, 4000, 4000}, 13, Flaw::BadCodeInLastRun), false,
         false},
        {"literal above 255 in the last piece",
         Generated(9, {2000, 2000, 2000}, 14, Flaw::LiteralAbove255InLastRun), false, false},
        {"no end code", Generated(8, {4000, 4000}, 15, Flaw::NoEndCode), false, false},
        {"too much data in the last piece",
         [] {
             Stream stream = Generated(8, {4000, 4000}, 16);
             --stream.Height;
             return stream;
         }(),
         false, false},
        {"end code before the image is complete",
         [] {
             Stream stream = Generated(8, {4000, 4000}, 17);
             ++stream.Height;
             return stream;
         }(),
         true, false},
        {"minimum code size 0", Stream{{0, 2, 0x00, 0x00, 0}, 1, 1}, false, false},
        {"no data", Stream{{}, 10, 10}, false, false},
    };
    for (uint8_t bits = 1; bits <= 8; ++bits) {
        cases.push_back(
            {"minimum code size " + std::to_string(bits),
             bits == 1 ? Generated(1, {3000, 2000, 4000, 100}, 20) : Encoded(300, 200, bits, bits),
             bits % 2 == 1});
    }

    const struct {
        const char* name;
        JobRunner run;
    } runners[] = {{"in order", InOrder}, {"on threads", OnThreads}, {"failing", Failing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Stream& s = c.stream;
        EXPECT_EQ(ScanAccepts(s, kSplitAll.MinPieces), c.split);
        const Decoded sequential = DecodeRows(s.Width, s.Height, [&](const IndexTarget& target) {
            return DecodeGifImageData(s.Data, c.interlaced, target);
        });
        for (const auto& runner : runners) {
            SCOPED_TRACE(runner.name);
            const Decoded split = DecodeRows(s.Width, s.Height, [&](const IndexTarget& target) {
                return DecodeGifImageDataSplit(s.Data, c.interlaced, target, kThreads, runner.run, kSplitAll);
            });
            EXPECT_EQ(to_string(split.Result.Error), to_string(sequential.Result.Error));
            EXPECT_EQ(split.Result.PixelsWritten, sequential.Result.PixelsWritten);
            EXPECT_TRUE(split.Bytes == sequential.Bytes);
        }
    }
}

TEST(SplitImageDecoderTest, PiecesStartAtTheFirstClearCodeOnceTheirShareIsDelivered) {
    // Runs of literals only, 1000 pixels each: the clear codes come after every 1000 pixels.
    CodeStream codes(8);
    std::vector<uint8_t> indices = RandomIndices(10'000, 30, 8);
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 1000 == 0) codes.Clear();
        codes.Code(indices[i]);
    }
    const std::vector<uint8_t> data = codes.End().Bytes();
    std::vector<uint8_t> gathered(data.size() + 8);
    std::optional<LzwPieces> split = GatherLzwPieces(data, indices.size(), 4, gathered.data());
    ASSERT_TRUE(split.has_value());
    std::vector<size_t> found;
    ASSERT_TRUE(ScanLzwPieces(*split, [&](size_t n) { found.push_back(n); }));
    EXPECT_EQ(found, (std::vector<size_t>{2, 3, 4}));
    std::vector<uint64_t> firstPixels;
    for (const LzwPiece& piece : split->Pieces) firstPixels.push_back(piece.FirstPixel);
    EXPECT_EQ(firstPixels, (std::vector<uint64_t>{0, 3000, 5000, 8000}));
    for (size_t k = 0; k < split->Pieces.size(); ++k) {
        SCOPED_TRACE(k);
        const LzwPiece& piece = split->Pieces[k];
        std::vector<uint8_t> out(split->PixelsOf(k) + 16);
        const GifDecodeResult result = DecodeGatheredLzw(split->Bytes, piece.FirstBit, split->EndBitOf(k),
                                                         split->MinCodeSize, out.data(), split->PixelsOf(k));
        EXPECT_EQ(result.Error, GifDecodeError::None);
        ASSERT_EQ(result.PixelsWritten, split->PixelsOf(k));
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + ptrdiff_t(result.PixelsWritten),
                               indices.begin() + ptrdiff_t(piece.FirstPixel)));
    }
}

}  // namespace
}  // namespace quillmere::gif
