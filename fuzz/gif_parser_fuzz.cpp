// Walks arbitrary bytes with the GIF stream parser, both over stored bytes and over bytes copied
// in as they are walked, and checks that the two walks agree and that the frame table is sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "control/control_record.h"
#include "decode/gif_parser.h"

namespace {

namespace decode = quillmere::decode;
using quillmere::ControlRecord;
using quillmere::FrameRecord;

bool SameFrame(const FrameRecord& a, const FrameRecord& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height &&
           a.Delay == b.Delay && a.ColorTableIndex == b.ColorTableIndex && a.DataPos == b.DataPos &&
           a.TransparentIndex == b.TransparentIndex && a.HasTransparency == b.HasTransparency &&
           a.Disposal == b.Disposal;
}

void CheckFrames(const ControlRecord& rec, const decode::ParseOutcome& outcome) {
    if (outcome.FrameCount < 0 || outcome.FrameCount > decode::kMaxFrameCount) std::abort();
    if (outcome.FrameCount > 0 && rec.Frames.size() != size_t(outcome.FrameCount)) std::abort();
    const size_t tables = rec.ColorTableStore.ColorTables.size();
    for (const FrameRecord& f : rec.Frames) {
        if (f.ColorTableIndex < 0 || size_t(f.ColorTableIndex) >= tables) std::abort();
        if (f.Width < 0 || f.Width > 65535 || f.Height < 0 || f.Height > 65535) std::abort();
        if (f.Disposal > 3 || f.HasTransparency > 1) std::abort();
    }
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
    return 0;
}
