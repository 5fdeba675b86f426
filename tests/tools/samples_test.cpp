// SPDX-License-Identifier: MIT
// The demo's samples: each animation as the control (and giflib) reads it, what it shows when
// played, the picture's bitmap file, and the samples program that writes them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/ucAniGIF.h"
#include "host/headless/loaded_animation.h"
#include "host/headless/headless_host.h"
#include "samples/samples.h"
#include "support/giflib_oracle.h"
#include "tools/tool_run.h"

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;
using samples::SampleFile;

// Generated once per test program: drawing and quantising is the slow part.
const std::vector<uint8_t>& BytesOf(const SampleFile& sample) {
    // Keys are views of the samples' names, not copies, so those characters must outlive the map.
    // Returned references stay valid as more samples are added, because a std::map never moves its
    // elements.
    static std::map<std::string_view, std::vector<uint8_t>> made;
    auto found = made.find(sample.FileName);
    if (found == made.end()) found = made.emplace(sample.FileName, sample.Make()).first;
    return found->second;
}

// An unknown name throws, so a misspelt name or an unexpected file in the output folder fails the
// test that asked for it.
const SampleFile& SampleNamed(std::string_view fileName) {
    for (const SampleFile& s : samples::SampleFiles()) {
        if (s.FileName == fileName) return s;
    }
    throw std::out_of_range(std::string(fileName));
}

// Little-endian reads without a bounds check: callers assert the size of the bytes first. The
// bytes 36 04 00 00 give 0x0436 from the low half and 0 from the high half, so Le32 returns 1078.
uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | uint32_t(b[at + 1]) << 8; }
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

// One row per animation, checked against both decoders. A single DelayMs and a single size per row
// mean that frames with differing delays could not be described here.
struct Expected {
    std::string_view FileName;
    int32_t WidthPx, HeightPx;
    size_t Frames;
    int32_t DelayMs;  // every frame
    int32_t FileLoops;
    uint32_t Colours;
    bool WholeScreenFrames;  // every frame at 0, 0 with the screen's size
};

// Only the swan has frames smaller than its screen, and their sizes and places have a test of
// their own below. Each row has at least two frames, which the comparison of neighbouring frames
// relies on.
const Expected kGifs[] = {
    {"leopard.gif", 140, 60, 8, 0, 1000, 256, true},
    {"swan.gif", 150, 127, 4, 200, 1000, 16, false},
    {"beetle.gif", 225, 150, 16, 100, 0, 256, true},
    {"banner.gif", 324, 72, 45, 100, 0, 256, true},
    {"blinker.gif", 13, 15, 2, 200, 0, 16, true},
    {"bouncer.gif", 100, 100, 6, 70, 1000, 256, true},
};

TEST(SampleAnimations, ReadEachWithItsScreenFramesDelaysLoopsColoursAndTransparency) {
    for (const Expected& want : kGifs) {
        SCOPED_TRACE(std::string(want.FileName));
        const std::vector<uint8_t>& bytes = BytesOf(SampleNamed(want.FileName));
        // The signature takes 6 bytes and the logical screen descriptor 7. Stopping here on a
        // shorter file keeps the reads at 6 and 8 inside the vector.
        ASSERT_GE(bytes.size(), 13u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
        EXPECT_EQ(Le16(bytes, 6), uint32_t(want.WidthPx)) << "logical screen width";
        EXPECT_EQ(Le16(bytes, 8), uint32_t(want.HeightPx)) << "logical screen height";

        host::headless::VirtualClockLoop loop;
        host::headless::HeadlessContainer container(loop, 400, 300);
        container.SetUserMode(true);
        // The control is placed at 10 by 10, unlike any sample, so the sizes expected below can
        // only come from the file.
        ucAniGIF& gif = container.Place<ucAniGIF>(0, 0, 10, 10);
        ASSERT_TRUE(bool(gif.LoadAnimatedGIF_Array(bytes)));
        // This is a reference into the control, so its last use has to come before the control is
        // removed below.
        const movie::Movie& rec = gif.Movie();
        // The control's screen is the extent of the frames, so it also says they reach the edges.
        EXPECT_EQ(rec.ScreenWidth(), want.WidthPx);
        EXPECT_EQ(rec.ScreenHeight(), want.HeightPx);
        EXPECT_EQ(rec.Loops(), want.FileLoops);
        // Guards the read of table 0 on the next line.
        ASSERT_FALSE(rec.Tables().ColorTables.empty());
        EXPECT_EQ(rec.Tables().ColorTables[0][kColorCountEntry], want.Colours);
        ASSERT_EQ(rec.Frames().size(), want.Frames);
        for (size_t i = 0; i < rec.Frames().size(); ++i) {
            const FrameRecord& f = rec.Frames()[i];
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            EXPECT_EQ(f.Delay, want.DelayMs);
            EXPECT_EQ(f.HasTransparency, 1);
            EXPECT_EQ(f.ColorTableIndex, 0) << "the global table only";
            // Together with the extent checked above, this keeps partial frames inside the screen:
            // a swan frame 104 wide may start no further right than 46.
            EXPECT_LE(f.Left + f.Width, want.WidthPx);
            EXPECT_LE(f.Top + f.Height, want.HeightPx);
            if (want.WholeScreenFrames) {
                EXPECT_EQ(std::make_pair(f.Left, f.Top), std::make_pair(0, 0));
                EXPECT_EQ(std::make_pair(f.Width, f.Height), std::make_pair(want.WidthPx, want.HeightPx));
            }
        }
        container.Remove(gif);

        // Another decoder reads the same frames, each with its transparent index.
        const auto oracle = DecodeWithGiflib(bytes);
        // Both assertions come before the loop: the first because an empty optional must not be
        // dereferenced, the second because a short or empty list would let the loop pass with too
        // few checks.
        ASSERT_TRUE(oracle.has_value());
        ASSERT_EQ(oracle->size(), want.Frames);
        for (const OracleImage& image : *oracle) {
            // GIF delays are in hundredths of a second and the table's are in milliseconds, so the
            // bouncer's 7 becomes 70.
            EXPECT_EQ(image.DelayCs * 10, want.DelayMs);
            // Index 0 is a valid transparent index, so the bound includes it.
            EXPECT_GE(image.TransparentIndex, 0);
            // Indices count from 0, so with the swan's 16 colours the largest allowed is 15.
            EXPECT_LT(*std::max_element(image.Indices.begin(), image.Indices.end()), want.Colours);
        }
    }
}

TEST(SampleAnimations, TheSwanFramesHaveFourSizesAndPlacesFromTheSmallestToTheWholeScreen) {
    host::headless::VirtualClockLoop loop;
    host::headless::HeadlessContainer container(loop, 400, 300);
    container.SetUserMode(true);
    ucAniGIF& gif = container.Place<ucAniGIF>(0, 0, 10, 10);
    ASSERT_TRUE(bool(gif.LoadAnimatedGIF_Array(BytesOf(SampleNamed("swan.gif")))));
    // Sets drop duplicates, so four entries from the swan's four frames mean that no two frames
    // share a size or a place.
    std::set<std::pair<int32_t, int32_t>> sizes, places;
    for (const FrameRecord& f : gif.Movie().Frames()) {
        sizes.insert({f.Width, f.Height});
        places.insert({f.Left, f.Top});
    }
    EXPECT_EQ(sizes.size(), 4u);
    EXPECT_EQ(places.size(), 4u);
    // Pairs compare by width first and by height only on a tie, so the smallest is the narrowest
    // frame and the largest is the widest.
    EXPECT_EQ(*std::min_element(sizes.begin(), sizes.end()), std::make_pair(104, 53));
    EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), std::make_pair(150, 127));
    EXPECT_TRUE(places.count({0, 0}));
    container.Remove(gif);
}

// Played through the control, every frame shows a drawing with the host's background round it,
// and no frame repeats the one before it (the last one leads back to the first).
TEST(SampleAnimations, EveryFrameShowsADrawingOverTheBackgroundAndMovesOnFromTheLast) {
    // Red and blue are equal here, so the value reads the same whether a colour is packed red
    // first or blue first, and the byte test below needs no swapping.
    constexpr platform::COLORREF kBackground = 0xFF00FF;  // a colour no sample draws
    for (const Expected& want : kGifs) {
        SCOPED_TRACE(std::string(want.FileName));
        std::vector<std::vector<uint8_t>> shown;
        host::headless::RenderSettings settings;
        settings.HostBackground = kBackground;
        const auto outcome = host::headless::RenderOnePass<ucAniGIF>(
            BytesOf(SampleNamed(want.FileName)), settings, [&](const host::headless::CapturedFrame& f) {
                // Keeps a copy of every frame, since each is compared with its neighbour once the
                // pass is over.
                shown.push_back(f.Rgb);
                return true;
            });
        ASSERT_EQ(outcome, host::headless::RecordOutcome::Recorded);
        ASSERT_EQ(shown.size(), want.Frames);
        for (size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            size_t background = 0;
            // Three bytes per pixel. A comparison yields 0 or 1, so adding it counts the pixels
            // that match the background.
            for (size_t p = 0; p + 2 < shown[i].size(); p += 3) {
                background += shown[i][p] == 0xFF && shown[i][p + 1] == 0 && shown[i][p + 2] == 0xFF;
            }
            const size_t pixels = shown[i].size() / 3;
            EXPECT_GT(background, 0u) << "no transparent pixel shows the background";
            // At least a twentieth must be drawn: of 8400 pixels, more than 420.
            EXPECT_GT(pixels - background, pixels / 20) << "hardly anything is drawn";
            // The index wraps, so with four frames the last, 3, is compared with 0. A single frame
            // would be compared with itself and fail.
            EXPECT_NE(shown[i], shown[(i + 1) % shown.size()]) << "the next frame looks the same";
        }
    }
}

TEST(SamplePicture, IsAn8BitBmpOf256By256WithEveryRowInPlace) {
    const std::vector<uint8_t>& bmp = BytesOf(SampleNamed("meadow.bmp"));
    const samples::IndexedBitmap bitmap = samples::MeadowBitmap();
    // File header, info header and 256 table entries of 4 bytes: 1078 bytes before the first
    // pixel.
    constexpr uint32_t kPixelOffset = 14 + 40 + 256 * 4;
    // With 65536 pixel bytes the file is 66614 long. Rows of 256 bytes are already a multiple of
    // 4, so BMP adds no padding. Asserting the size first keeps every read below in range.
    ASSERT_EQ(bmp.size(), kPixelOffset + 256u * 256u);
    EXPECT_EQ(std::string(bmp.begin(), bmp.begin() + 2), "BM");
    EXPECT_EQ(Le32(bmp, 2), bmp.size());
    EXPECT_EQ(Le32(bmp, 10), kPixelOffset);
    EXPECT_EQ(Le32(bmp, 14), 40u) << "info header size";
    EXPECT_EQ(Le32(bmp, 18), 256u);
    EXPECT_EQ(Le32(bmp, 22), 256u) << "positive height: rows bottom-up";
    EXPECT_EQ(Le16(bmp, 28), 8u) << "bits per pixel";
    EXPECT_EQ(Le32(bmp, 30), 0u) << "uncompressed";
    EXPECT_EQ(Le32(bmp, 46), 256u) << "colours used";

    ASSERT_EQ(bitmap.Table.size(), 256u);
    for (size_t i = 0; i < 256; ++i) {
        // The table starts after 14 + 40 bytes, so entry 1 is at 58. BMP stores blue, green, red
        // and a reserved byte, hence the reversed order in the comparison.
        const size_t at = 54 + i * 4;
        ASSERT_EQ((std::array<uint8_t, 3>{bmp[at + 2], bmp[at + 1], bmp[at]}), bitmap.Table[i]) << "entry " << i;
    }
    // The file's last row is the picture's top row.
    for (size_t y = 0; y < 256; ++y) {
        // Row 0 starts at 1078 + 255 * 256 = 66358, the last 256 bytes of the file, and row 255
        // starts at 1078.
        const auto fileRow = bmp.begin() + long(kPixelOffset + (255 - y) * 256);
        ASSERT_TRUE(std::equal(fileRow, fileRow + 256, bitmap.Indices.begin() + long(y * 256))) << "row " << y;
    }
    EXPECT_GT(std::set<uint8_t>(bitmap.Indices.begin(), bitmap.Indices.end()).size(), 128u) << "a picture, not a fill";
}

using SamplesCli = ToolFolderTest;

// The program's files are the library's bytes, made in another process: the drawing is the same
// every time it runs. It lists every file it writes, with its size, and so do its help and the
// README.
TEST_F(SamplesCli, WritesAndListsEverySampleAsTheLibraryMakesIt) {
    const ToolRun run = RunTool("quillmere-samples", Quoted((Dir / "out").string()));
    // Stops here on failure, because listing a folder that was never made would throw.
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::string listing;
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(Dir / "out")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> written{std::istreambuf_iterator<char>(in), {}};
        // A file that is no sample throws in SampleNamed. Names in a folder are unique, so with
        // the count below the folder must hold exactly the samples.
        EXPECT_EQ(written, BytesOf(SampleNamed(entry.path().filename().string()))) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, samples::SampleFiles().size());

    const std::string help = RunTool("quillmere-samples", "--help").Out;
    std::ifstream in(QM_README);
    const std::string readme{std::istreambuf_iterator<char>(in), {}};
    // Drops the README's text before this tool's entry, so an earlier mention of a file does not
    // count. If the entry is missing, substr throws and the test fails.
    const std::string entry = readme.substr(readme.find("- `quillmere-samples "));
    for (const SampleFile& sample : samples::SampleFiles()) {
        const std::string name(sample.FileName);
        SCOPED_TRACE(name);
        // Built in the order of SampleFiles() and compared whole, so the program must list its
        // files in that order too. The picture's line ends in "meadow.bmp  66614 bytes".
        listing += (Dir / "out" / name).string() + "  " + std::to_string(BytesOf(sample).size()) + " bytes\n";
        EXPECT_NE(help.find(name), std::string::npos) << help;
        EXPECT_NE(entry.find("`" + name + "`"), std::string::npos);
    }
    EXPECT_EQ(run.Out, listing);
}

TEST_F(SamplesCli, RefusesAMissingOrExtraArgumentAndAnUnwritableFolder) {
    EXPECT_EQ(RunTool("quillmere-samples", "").ExitCode, 2);
    // Left unquoted so that the shell splits it into two arguments.
    EXPECT_EQ(RunTool("quillmere-samples", "a b").ExitCode, 2);
    // The temporary stream closes at the end of this statement, so a regular file stands where the
    // tool needs a folder. Unlike a permission, that stops root as well.
    std::ofstream(Dir / "file") << "x";
    const ToolRun run = RunTool("quillmere-samples", Quoted((Dir / "file" / "out").string()));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("cannot"), std::string::npos) << run.Err;
}

}  // namespace
}  // namespace quillmere::testing
