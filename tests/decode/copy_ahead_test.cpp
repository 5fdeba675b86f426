// The copy that runs ahead of the parser's reads: every byte lands once and in place, at any
// alignment and length, and nothing around the destination is touched.
#include "decode/copy_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace quillmere::decode {
namespace {

std::vector<uint8_t> Counting(size_t count, uint8_t first = 1) {
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Streamed stores go sixteen bytes at a time from an aligned address: the bytes before the first
// aligned one and after the last whole step are copied apart and must still land.
TEST(StreamingCopy, EveryAlignmentAndLength) {
    constexpr size_t kGuard = 32;
    const std::vector<uint8_t> source = Counting(800);
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t length : {0, 1, 15, 16, 17, 63, 64, 65, 130, 257, 700}) {
            SCOPED_TRACE("destination offset " + std::to_string(offset) + ", " +
                         std::to_string(length) + " bytes");
            alignas(16) uint8_t buffer[kGuard + 16 + 800 + kGuard];
            std::fill(std::begin(buffer), std::end(buffer), uint8_t{0xEE});
            uint8_t* to = buffer + kGuard + offset;
            StreamingCopy(to, source.data() + 3, length);
            EXPECT_TRUE(std::equal(to, to + length, source.begin() + 3));
            EXPECT_TRUE(std::all_of(buffer, to, [](uint8_t b) { return b == 0xEE; }));
            EXPECT_TRUE(
                std::all_of(to + length, std::end(buffer), [](uint8_t b) { return b == 0xEE; }));
        }
    }
}

// Steps of any size, repeated, backwards or beyond the end, make the target the source exactly,
// whether it is overwritten in place or appended to.
TEST(CopyAhead, StepsMakeAnExactCopy) {
    const std::vector<uint8_t> source = Counting(1000);
    struct Case {
        const char* Name;
        std::vector<uint8_t> Target;
        bool InPlace;
    };
    std::vector<uint8_t> roomy(5, 0xEE);
    roomy.reserve(4000);
    const Case cases[] = {
        {"empty target", {}, false},
        {"longer target", std::vector<uint8_t>(1500, 0xEE), true},
        {"target as long", std::vector<uint8_t>(1000, 0xEE), true},
        {"shorter target", std::vector<uint8_t>(999, 0xEE), false},
        {"roomy short target", roomy, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> target = c.Target;
        const uint8_t* const storage = target.data();
        CopyAhead copy(target, source);
        size_t done = 0;
        for (size_t count : {0, 7, 7, 3, 64, 65, 600, 1000, 5000}) {
            copy.Through(count);
            done = std::max(done, std::min<size_t>(count, 1000));
            ASSERT_EQ(copy.Copied(), done);
            EXPECT_TRUE(std::equal(source.begin(), source.begin() + static_cast<ptrdiff_t>(done),
                                   target.begin()));
        }
        EXPECT_TRUE(target == source);
        if (c.InPlace) {
            EXPECT_EQ(target.data(), storage) << "overwritten where it was";
        }
    }
}

}  // namespace
}  // namespace quillmere::decode
