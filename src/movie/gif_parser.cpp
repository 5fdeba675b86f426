// SPDX-License-Identifier: MIT
// Walks the GIF block structure once and records every image's place, timing, disposal,
// transparency and colour table, the loop count and the extent of all images.
#include "movie/gif_parser.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "bytes/ascii_case.h"
#include "bytes/byte_reader.h"
#include "gif/color_table.h"
#include "gif/descriptors.h"
#include "gif/gif_format.h"
#include "gif/sub_blocks.h"
#include "movie/disposal.h"
#include "movie/load_footprint.h"
#include "platform/workers/read_ahead.h"

namespace quillmere::movie {
namespace {

using namespace gif;

// The extensions the walk reads (offsets from the block's first byte; the header and the image
// descriptor are laid out in gif/gif_format.h):
//   graphic control    +0 0x21 +1 0xF9 +2 size(4) +3 packed +4 delay(2) +6 transparent +7 0
//   application        +0 0x21 +1 0xFF +2 size(11) +3 identifier(11) then sub-blocks;
//                      NETSCAPE2.0 loops: sub-block 3, 1, count(2), 0
// An image is its descriptor, [local table], LZW minimum code size, data sub-blocks, 0.
constexpr uint64_t kGceTerminatorOffset = 7;
constexpr size_t kInitialDataBlocks = 10;
constexpr size_t kDataBlockGrowth = 5;
constexpr uint8_t kRestorePrevious = static_cast<uint8_t>(movie::Disposal::RestorePrevious);

int32_t ToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

// The value's positions are 1-based like the control's arrays; the reader's offsets 0-based.
int64_t FilePos(uint64_t offset) { return static_cast<int64_t>(offset) + 1; }

class StreamWalk {
public:
    StreamWalk(std::span<const uint8_t> bytes, uint64_t memoryBudget, const FirstImageWalked& firstImage)
        : Reader(bytes), Ahead(bytes), FileBytes(bytes.size()), MemoryBudget(memoryBudget), FirstImage(firstImage) {}
    // A copy on its own thread is left to run: the walk reads the arriving bytes themselves.
    StreamWalk(std::span<const uint8_t> arriving, uint64_t memoryBudget, platform::CopyAhead& copy,
               const FirstImageWalked& firstImage)
        : Reader(arriving),
          Ahead(copy.InBackground() ? platform::ReadAhead(arriving) : platform::ReadAhead(arriving, copy)),
          FileBytes(arriving.size()),
          MemoryBudget(memoryBudget),
          FirstImage(firstImage) {}

    ParsedGif Run() && {
        Gif.Outcome = Walk();
        Ahead.Complete();
        Gif.ReadPos = ToInt32(FilePos(Reader.Position()));
        return std::move(Gif);
    }

private:
    ParsedGif Gif;
    bytes::ByteReader Reader;
    platform::ReadAhead Ahead;
    uint64_t FileBytes;
    uint64_t MemoryBudget;
    const FirstImageWalked& FirstImage;
    std::vector<uint8_t> ScratchBytes;  // the last multi-byte read
    int32_t LastTable = 0;              // the colour table read last
    int32_t FrameCounter = 0;
    bool HasGlobalTable = false;
    FrameRecord Pending;
    int32_t PendingFirstBlock = 0;

    ParseOutcome Ended(ParseEnd end, int64_t pos = 0, uint8_t byte = 0) const {
        const bool rejected = end == ParseEnd::BadSignature ||
                              end == ParseEnd::ImageWithoutColorTable || end == ParseEnd::OverBudget;
        return ParseOutcome{rejected ? 0 : FrameCounter, end, pos, byte};
    }

    ParseOutcome Walk() {
        Gif.DataBlocks.assign(kInitialDataBlocks, DataBlock{});
        Reader.SetPosition(0);

        Reader.ReadZeroFilled(kSignatureLength, ScratchBytes);
        if (!IsGifSignature(ScratchBytes)) {
            return Ended(ParseEnd::BadSignature);
        }
        if (!WithinBudget(0, 1)) return Ended(ParseEnd::OverBudget);

        // Only the packed byte of the screen descriptor is used: the logical screen is the
        // extent of the images, whatever the header states.
        const auto screen = ReadScreenDescriptor(Reader);
        if (!screen) return Ended(ParseEnd::EndOfData);
        if (screen->Packed & kColorTableFlag) {
            if (!ReadColorTable(0, (screen->Packed & kColorTableSizeMask) + 1)) return Ended(ParseEnd::EndOfData);
            HasGlobalTable = true;
        }

        for (;;) {
            const int64_t blockPos = FilePos(Reader.Position());
            const auto introducer = Reader.ReadU8();
            if (!introducer) return Ended(ParseEnd::EndOfData);
            switch (*introducer) {
                case 0x00:  // stray zero bytes between blocks are stepped over one at a time
                    break;
                case kExtensionIntroducer:
                    if (!Extension()) return Ended(ParseEnd::EndOfData);
                    break;
                case kImageSeparator: {
                    const auto image = Image();
                    if (image) return *image;
                    break;
                }
                default:
                    return Ended(*introducer == kTrailer ? ParseEnd::Trailer : ParseEnd::StrayByte,
                                 blockPos, *introducer);
            }
        }
    }

    // Whether the file and its tables, with frames and colour tables of the given counts, stay
    // within the memory budget. Checked before the tables grow.
    bool WithinBudget(size_t frameCount, size_t colorTableCount) const {
        return FileBytes + movie::TableBytes(frameCount, colorTableCount) <= MemoryBudget;
    }

    // Reads 2^(sizeCode) entries into table t, creating tables up to t (new ones all zero).
    bool ReadColorTable(int32_t t, int32_t sizeCode) {
        const int32_t n = int32_t{1} << sizeCode;
        auto& tables = Gif.ColorTables;
        if (tables.size() <= size_t(t)) tables.resize(size_t(t) + 1, ColorTable{});
        ColorTable& table = tables[size_t(t)];
        if (!gif::ReadColorTable(Reader, std::span(table).first(size_t(n)))) return false;
        table[kColorCountEntry] = static_cast<uint32_t>(n);
        return true;
    }

    // False at end of data.
    bool Extension() {
        const uint64_t introducerOffset = Reader.Position() - 1;
        const auto label = Reader.ReadU8();
        if (!label) return false;
        if (*label == kApplicationLabel) return ApplicationExtension();
        if (*label == kGraphicControlLabel) return GraphicControl(introducerOffset);
        SkipSubBlocks(Reader, Ahead);
        return true;
    }

    bool ApplicationExtension() {
        // A length byte of 0 is an empty identifier: it matches nothing and the sub-blocks
        // after it are skipped.
        const auto length = Reader.ReadU8();
        if (!length) return false;
        Reader.ReadZeroFilled(*length, ScratchBytes);
        if (bytes::EqualsIgnoringAsciiCase(bytes::AsText(ScratchBytes), kLoopApplication)) {
            const auto subBlockSize = Reader.ReadU8();
            if (!subBlockSize) return false;
            if (*subBlockSize == kLoopBlockSize) {
                Reader.SetPosition(Reader.Position() + 1);  // the sub-block id, normally 1
                const auto count = Reader.ReadU16LE();
                if (!count) return false;
                Gif.Loops = *count;
                Gif.HasLoopBlock = true;
            } else {
                // Some other NETSCAPE sub-block (e.g. buffering): leave it to the skip.
                Reader.SetPosition(Reader.Position() - 1);
            }
        }
        SkipSubBlocks(Reader, Ahead);
        return true;
    }

    bool GraphicControl(uint64_t introducerOffset) {
        Pending = FrameRecord{};
        PendingFirstBlock = ToInt32(FilePos(introducerOffset));
        if (!Reader.ReadU8()) return false;  // block size: the fixed layout is assumed
        const auto packed = Reader.ReadU8();
        if (!packed) return false;
        uint8_t disposal = (*packed >> 2) & 7;
        // Restoring the previous image before any image exists means nothing; 4..7 are undefined.
        if ((disposal == kRestorePrevious && FrameCounter == 0) ||
            disposal > kRestorePrevious) {
            disposal = 0;
        }
        Pending.Disposal = disposal;
        const auto delayCs = Reader.ReadU16LE();
        if (!delayCs) return false;
        Pending.Delay = int32_t{*delayCs} * 10;
        Pending.HasTransparency = *packed & kTransparencyFlag;
        if (Pending.HasTransparency) {
            const auto index = Reader.ReadU8();
            if (!index) return false;
            Pending.TransparentIndex = *index;
        } else {
            Reader.SetPosition(introducerOffset + kGceTerminatorOffset);
        }
        SkipSubBlocks(Reader, Ahead);
        return true;
    }

    // nullopt: accepted, the walk goes on; otherwise the walk ends with the outcome.
    std::optional<ParseOutcome> Image() {
        const int64_t startPos = FilePos(Reader.Position() - 1);
        Gif.DataBlocks[size_t(FrameCounter)].StartPos = ToInt32(startPos);
        if (PendingFirstBlock == 0) PendingFirstBlock = ToInt32(startPos);

        const auto image = ReadImageDescriptor(Reader);
        if (!image) return Ended(ParseEnd::EndOfData);
        Pending.Left = image->Left;
        Pending.Top = image->Top;
        Pending.Width = image->Width;
        Pending.Height = image->Height;

        if (!WithinBudget(size_t(FrameCounter) + 1,
                          Gif.ColorTables.size() + ((image->Packed & kColorTableFlag) ? 1 : 0))) {
            return Ended(ParseEnd::OverBudget);
        }
        if (image->Packed & kColorTableFlag) {
            const int32_t t = LastTable + 1;
            Pending.ColorTableIndex = t;
            if (!ReadColorTable(t, (image->Packed & kColorTableSizeMask) + 1)) return Ended(ParseEnd::EndOfData);
            LastTable = t;
        } else if (!HasGlobalTable) {
            return Ended(ParseEnd::ImageWithoutColorTable);
        }

        if (!Reader.ReadU8()) return Ended(ParseEnd::EndOfData);  // LZW minimum code size
        // A chain that runs past the stored bytes still counts: its Length then reaches beyond
        // them and the frame builder copies only what is stored.
        SkipSubBlocks(Reader, Ahead);

        ++FrameCounter;
        Gif.DataBlocks[size_t(FrameCounter - 1)].Length = ToInt32(FilePos(Reader.Position()) - startPos);
        if (size_t(FrameCounter) == Gif.DataBlocks.size()) {
            const size_t grown = std::min(size_t(FrameCounter) + kDataBlockGrowth, size_t(kMaxFrameCount));
            Gif.DataBlocks.resize(grown, DataBlock{});
        }
        Gif.Frames.push_back(Pending);
        Gif.FirstBlockPos.push_back(PendingFirstBlock);
        Gif.ScreenWidth = std::max(Gif.ScreenWidth, Pending.Left + Pending.Width);
        Gif.ScreenHeight = std::max(Gif.ScreenHeight, Pending.Top + Pending.Height);
        Pending = FrameRecord{};
        PendingFirstBlock = 0;
        if (FrameCounter == 1 && FirstImage) FirstImage(Gif.Frames[0], Gif.DataBlocks[0]);

        if (FrameCounter == kMaxFrameCount) return Ended(ParseEnd::FrameLimit, FilePos(Reader.Position()));
        return std::nullopt;
    }
};

}  // namespace

std::string_view to_string(ParseEnd end) {
    switch (end) {
        case ParseEnd::Trailer: return "trailer";
        case ParseEnd::StrayByte: return "stray-byte";
        case ParseEnd::EndOfData: return "end-of-data";
        case ParseEnd::BadSignature: return "bad-signature";
        case ParseEnd::ImageWithoutColorTable: return "image-without-colour-table";
        case ParseEnd::FrameLimit: return "frame-limit";
        case ParseEnd::OverBudget: return "over-budget";
    }
    return "unknown";
}

ParsedGif ParseGif(std::span<const uint8_t> bytes, uint64_t memoryBudget, const FirstImageWalked& firstImage) {
    return StreamWalk(bytes, memoryBudget, firstImage).Run();
}

ParsedGif ParseGif(std::span<const uint8_t> arriving, std::vector<uint8_t>& into, uint64_t memoryBudget,
                   int32_t decodeWorkers) {
    platform::CopyAhead copy(into, arriving, platform::AskedWorkerCount(decodeWorkers));
    return ParseGif(arriving, memoryBudget, copy);
}

ParsedGif ParseGif(std::span<const uint8_t> arriving, uint64_t memoryBudget, platform::CopyAhead& copy,
                   const FirstImageWalked& firstImage) {
    return StreamWalk(arriving, memoryBudget, copy, firstImage).Run();
}

}  // namespace quillmere::movie

