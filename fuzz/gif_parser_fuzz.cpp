// SPDX-License-Identifier: MIT
// Walks arbitrary bytes with the GIF stream parser, both over stored bytes and over bytes copied
// in as they are walked, and checks that the two walks agree and that the frame table is sound:
// in range, the screen the extent of the images, and every frame pointing at its own blocks; and
// that a small memory budget only ever refuses a file whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "gif/gif_format.h"
#include "movie/gif_parser.h"

namespace {

namespace movie = quillmere::movie;
namespace gif = quillmere::gif;
using quillmere::FrameRecord;
using quillmere::movie::ParsedGif;

// What the walk is given otherwise: a control's default budget.
constexpr uint64_t kBudget = uint64_t{512} << 20;

// Below what a file of the longest inputs holds, so that the budget refuses some files before
// their first block and others as their tables grow.
constexpr uint64_t kTightBudget = 32 << 10;

bool SameFrame(const FrameRecord& a, const FrameRecord& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height &&
           a.Delay == b.Delay && a.ColorTableIndex == b.ColorTableIndex &&
           a.TransparentIndex == b.TransparentIndex && a.HasTransparency == b.HasTransparency &&
           a.Disposal == b.Disposal;
}

// The byte at a 1-based position, or none past the end.
int ByteAt(const std::vector<uint8_t>& bytes, int64_t pos) {
    return pos >= 1 && size_t(pos) <= bytes.size() ? bytes[size_t(pos - 1)] : -1;
}

// The frame builder reads each frame from its blocks: the image separator at StartPos, and at
// firstBlock either that separator or the graphic control extension before it.
bool PointsAtItsBlocks(const std::vector<uint8_t>& bytes, int32_t firstBlock,
                       const quillmere::DataBlock& block) {
    if (ByteAt(bytes, block.StartPos) != gif::kImageSeparator ||
        size_t(block.Length) < gif::kImageDescriptorBytes + 1) {
        return false;
    }
    if (firstBlock == block.StartPos) return true;
    return firstBlock > 0 && firstBlock < block.StartPos &&
           ByteAt(bytes, firstBlock) == gif::kExtensionIntroducer &&
           ByteAt(bytes, firstBlock + 1) == gif::kGraphicControlLabel;
}

void CheckFrames(const std::vector<uint8_t>& bytes, const ParsedGif& rec) {
    const movie::ParseOutcome& outcome = rec.Outcome;
    if (outcome.FrameCount < 0 || outcome.FrameCount > movie::kMaxFrameCount) std::abort();
    if (outcome.FrameCount > 0 && rec.Frames.size() != size_t(outcome.FrameCount)) std::abort();
    if (rec.DataBlocks.size() < rec.Frames.size() || rec.FirstBlockPos.size() != rec.Frames.size()) std::abort();
    const size_t tables = rec.ColorTables.size();
    int32_t right = 0, bottom = 0;
    for (size_t i = 0; i < rec.Frames.size(); ++i) {
        const FrameRecord& f = rec.Frames[i];
        if (f.ColorTableIndex < 0 || size_t(f.ColorTableIndex) >= tables) std::abort();
        if (f.Width < 0 || f.Width > 65535 || f.Height < 0 || f.Height > 65535) std::abort();
        if (f.Disposal > 3 || f.HasTransparency > 1) std::abort();
        if (!PointsAtItsBlocks(bytes, rec.FirstBlockPos[i], rec.DataBlocks[i])) std::abort();
        if (i > 0 && rec.DataBlocks[i].StartPos <= rec.DataBlocks[i - 1].StartPos) std::abort();
        right = std::max(right, f.Left + f.Width);
        bottom = std::max(bottom, f.Top + f.Height);
    }
    if (rec.ScreenWidth != right || rec.ScreenHeight != bottom) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    const std::vector<uint8_t> copied(bytes.begin(), bytes.end());
    const ParsedGif stored = movie::ParseGif(copied, kBudget);
    CheckFrames(copied, stored);

    std::vector<uint8_t> gifBytes;
    const ParsedGif arriving = movie::ParseGif(bytes, gifBytes, kBudget, 0);
    CheckFrames(copied, arriving);

    const movie::ParseOutcome& a = stored.Outcome;
    const movie::ParseOutcome& b = arriving.Outcome;
    if (a.FrameCount != b.FrameCount || a.End != b.End || a.EndPos != b.EndPos ||
        a.EndByte != b.EndByte || stored.ReadPos != arriving.ReadPos ||
        stored.ScreenWidth != arriving.ScreenWidth || stored.ScreenHeight != arriving.ScreenHeight ||
        stored.Loops != arriving.Loops || stored.Frames.size() != arriving.Frames.size() ||
        stored.ColorTables != arriving.ColorTables || stored.FirstBlockPos != arriving.FirstBlockPos ||
        gifBytes != copied) {
        std::abort();
    }
    for (size_t i = 0; i < stored.Frames.size(); ++i) {
        if (!SameFrame(stored.Frames[i], arriving.Frames[i])) std::abort();
        if (stored.DataBlocks[i].StartPos != arriving.DataBlocks[i].StartPos ||
            stored.DataBlocks[i].Length != arriving.DataBlocks[i].Length) {
            std::abort();
        }
    }

    // A budget refuses a file whole or changes nothing: under a small one the walk over arriving
    // bytes ends over the budget, having accepted nothing, or exactly as before.
    std::vector<uint8_t> tightBytes;
    const ParsedGif tight = movie::ParseGif(bytes, tightBytes, kTightBudget, 0);
    const movie::ParseOutcome& c = tight.Outcome;
    if (tightBytes != copied) std::abort();
    if (c.End == movie::ParseEnd::OverBudget) {
        if (c.FrameCount != 0) std::abort();
    } else if (c.FrameCount != a.FrameCount || c.End != a.End || c.EndPos != a.EndPos ||
               tight.Frames.size() != stored.Frames.size()) {
        std::abort();
    }
    return 0;
}
