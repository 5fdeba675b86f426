// SPDX-License-Identifier: MIT
// The copy that runs ahead of the parser's reads: every byte lands once and in place, whether the
// walk's steps make it or the pool's threads do.
#include "platform/workers/copy_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace quillmere::platform {
namespace {

std::vector<uint8_t> Counting(size_t count, uint8_t first = 1) {
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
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

// A file large enough to be copied on threads lands whole, whether the copy is waited for or
// left to the copy's end, into any target, in place where it was long enough or had room.
TEST(CopyAhead, OnThreadsMakesAnExactCopy) {
    const std::vector<uint8_t> source = Counting(kCopyInBackgroundBytes + 4099, 7);
    const struct {
        const char* Name;
        std::function<std::vector<uint8_t>()> Target;
        bool KeepsStorage;
    } cases[] = {
        {"empty target", [] { return std::vector<uint8_t>(); }, false},
        {"longer target", [&] { return std::vector<uint8_t>(source.size() + 300, 0xEE); }, true},
        {"target as long", [&] { return std::vector<uint8_t>(source.size(), 0xEE); }, true},
        {"shorter target", [&] { return std::vector<uint8_t>(source.size() / 3, 0xEE); }, false},
        {"roomy short target", [&] {
             std::vector<uint8_t> roomy(5, 0xEE);
             roomy.reserve(source.size() + 1);
             return roomy;
         }, true},
    };
    for (const auto& c : cases) {
        for (const bool finish : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (finish ? ", waited for" : ", left to the copy's end"));
            std::vector<uint8_t> target = c.Target();
            const uint8_t* const storage = target.data();
            {
                CopyAhead copy(target, source, 4);
                ASSERT_TRUE(copy.InBackground());
                EXPECT_EQ(copy.Bytes().data(), source.data());
                if (finish) {
                    copy.Finish();
                    EXPECT_TRUE(target == source);
                }
            }
            EXPECT_TRUE(target == source);
            if (c.KeepsStorage) {
                EXPECT_EQ(target.data(), storage) << "written where it was";
            }
        }
    }
    std::vector<uint8_t> alone;
    const CopyAhead copy(alone, source, 1);
    EXPECT_FALSE(copy.InBackground()) << "one thread copies as the reader goes";
}

}  // namespace
}  // namespace quillmere::platform
