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

#include "control/control_record.h"
#include "decode/gif_parser.h"
#include "gif/gif_format.h"

namespace {

namespace decode = quillmere::decode;
namespace gif = quillmere::gif;
using quillmere::ControlRecord;
using quillmere::FrameRecord;

// Below what a file of the longest inputs holds, so that the budget refuses some files before
// their first block and others as their tables grow.
constexpr uint64_t kTightBudget = 32 << 10;

bool SameFrame(const FrameRecord& a, const FrameRecord& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height &&
           a.Delay == b.Delay && a.ColorTableIndex == b.ColorTableIndex && a.DataPos == b.DataPos &&
           a.TransparentIndex == b.TransparentIndex && a.HasTransparency == b.HasTransparency &&
           a.Disposal == b.Disposal;
}

// The byte at a 1-based position, or none past the end.
int ByteAt(const std::vector<uint8_t>& bytes, int64_t pos) {
    return pos >= 1 && size_t(pos) <= bytes.size() ? bytes[size_t(pos - 1)] : -1;
}

// The frame builder reads each frame from its blocks: the image separator at StartPos, and at
// DataPos either that separator or the graphic control extension before it.
bool PointsAtItsBlocks(const std::vector<uint8_t>& bytes, const FrameRecord& f,
                       const quillmere::DataBlock& block) {
    if (ByteAt(bytes, block.StartPos) != gif::kImageSeparator ||
        size_t(block.Length) < gif::kImageDescriptorBytes + 1) {
        return false;
    }
    if (f.DataPos == block.StartPos) return true;
    return f.DataPos > 0 && f.DataPos < block.StartPos &&
           ByteAt(bytes, f.DataPos) == gif::kExtensionIntroducer &&
           ByteAt(bytes, f.DataPos + 1) == gif::kGraphicControlLabel;
}

void CheckFrames(const ControlRecord& rec, const decode::ParseOutcome& outcome) {
    if (outcome.FrameCount < 0 || outcome.FrameCount > decode::kMaxFrameCount) std::abort();
    if (outcome.FrameCount > 0 && rec.Frames.size() != size_t(outcome.FrameCount)) std::abort();
    if (rec.DataBlocks.size() < rec.Frames.size()) std::abort();
    const size_t tables = rec.ColorTableStore.ColorTables.size();
    int32_t right = 0, bottom = 0;
    for (size_t i = 0; i < rec.Frames.size(); ++i) {
        const FrameRecord& f = rec.Frames[i];
        if (f.ColorTableIndex < 0 || size_t(f.ColorTableIndex) >= tables) std::abort();
        if (f.Width < 0 || f.Width > 65535 || f.Height < 0 || f.Height > 65535) std::abort();
        if (f.Disposal > 3 || f.HasTransparency > 1) std::abort();
        if (!PointsAtItsBlocks(rec.GifBytes, f, rec.DataBlocks[i])) std::abort();
        if (i > 0 && rec.DataBlocks[i].StartPos <= rec.DataBlocks[i - 1].StartPos) std::abort();
        right = std::max(right, f.Left + f.Width);
        bottom = std::max(bottom, f.Top + f.Height);
    }
    if (rec.ScreenWidth != right || rec.ScreenHeight != bottom) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    ControlRecord stored;
    stored.GifBytes.assign(bytes.begin(), bytes.end());
    decode::FillBitMasks(stored);
    const decode::ParseOutcome a = decode::ParseGifStream(stored);
    CheckFrames(stored, a);

    ControlRecord arriving;
    decode::FillBitMasks(arriving);
    const decode::ParseOutcome b = decode::ParseGifStream(arriving, bytes);
    CheckFrames(arriving, b);

    if (a.FrameCount != b.FrameCount || a.End != b.End || a.EndPos != b.EndPos ||
        a.EndByte != b.EndByte || stored.ReadPos != arriving.ReadPos ||
        stored.ScreenWidth != arriving.ScreenWidth || stored.ScreenHeight != arriving.ScreenHeight ||
        stored.Loops != arriving.Loops || stored.Frames.size() != arriving.Frames.size() ||
        stored.ColorTableStore.ColorTables != arriving.ColorTableStore.ColorTables ||
        arriving.GifBytes != stored.GifBytes) {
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
    ControlRecord tight;
    tight.MemoryBudget = kTightBudget;
    decode::FillBitMasks(tight);
    const decode::ParseOutcome c = decode::ParseGifStream(tight, bytes);
    if (tight.GifBytes != stored.GifBytes) std::abort();
    if (c.End == decode::ParseEnd::OverBudget) {
        if (c.FrameCount != 0) std::abort();
    } else if (c.FrameCount != a.FrameCount || c.End != a.End || c.EndPos != a.EndPos ||
               tight.Frames.size() != stored.Frames.size()) {
        std::abort();
    }
    return 0;
}
