// SPDX-License-Identifier: MIT
// How the control reads every GIF of the corpus, against the corpus's own structure scan and
// against giflib, and what quillmere-info reports about it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "control/ucAniGIF.h"
#include "movie/gif_parser.h"
#include "host/headless/headless_host.h"
#include "platform/gdi.h"
#include "support/gif_builder.h"
#include "support/giflib_oracle.h"
#include "support/corpus_files.h"
#include "tools/json_reader.h"
#include "tools/tool_run.h"

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;
using movie::ParseEnd;
using movie::ParseOutcome;

// ---- The corpus tables

int64_t ToInt(std::string_view text) {
    // from_chars leaves value alone when it finds no digits, so an empty or non-numeric cell reads
    // as 0. It stops at the first character that is no digit: "12x" gives 12.
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// "500,0,500" or a long list cut as "80,80,...(67)": the values written out.
std::vector<int64_t> ListPrefix(const std::string& text) {
    // Stops at the first empty item or the "...(67)" mark, so "80,80,...(67)" gives {80, 80}. An
    // empty cell gives an empty list, and the comparing loops then check nothing for it.
    std::vector<int64_t> values;
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ',')) {
        if (item.empty() || item.starts_with("...")) break;
        values.push_back(ToInt(item));
    }
    return values;
}

// The scan's name for how the walk ended; a stray byte carries its value and 0-based offset.
std::string ScanEnd(const ParseOutcome& o) {
    // Other endings are compared by their plain names; only a stray byte needs the value and
    // offset added.
    if (o.End != ParseEnd::StrayByte) return std::string(movie::to_string(o.End));
    char text[64];
    // EndPos is one past the stray byte, hence the minus 1: byte 0x00 with EndPos 14 prints as
    // "stray-byte-0x00@13". The cast makes the argument match %lld whatever integer type EndPos
    // has.
    std::snprintf(text, sizeof text, "stray-byte-0x%02X@%lld", o.EndByte, static_cast<long long>(o.EndPos - 1));
    return text;
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave the helper only, and the test would run on. Use it directly in a test body, before the
// corpus is touched.
#define SKIP_WITHOUT_CORPUS()                                                         \
    if (!fs::exists(CorpusDir() / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << CorpusDir()

// What one walk over a file's bytes gave: the frame records, and a copy of how the walk ended.
struct Parsed {
    movie::ParsedGif Rec;
    ParseOutcome Outcome;
};

// The walk runs under the control's default memory budget, so its result can be set beside a
// control or a tool run that was given no other budget.
Parsed ParseBytes(const std::vector<uint8_t>& bytes) {
    Parsed p;
    p.Rec = movie::ParseGif(bytes, control::kDefaultMemoryBudgetBytes);
    p.Outcome = p.Rec.Outcome;
    return p;
}

// ---- The control's walk against the corpus's structure scan

TEST(CorpusScan, ParserAgreesWithTheStructureScan) {
    SKIP_WITHOUT_CORPUS();
    // A manifest without files would let the loop below pass without comparing anything.
    ASSERT_FALSE(CorpusFiles().empty());
    for (const CorpusFile& f : CorpusFiles()) {
        SCOPED_TRACE(f.Name);
        // Fatal, because the column lookups below need a row to read from.
        ASSERT_FALSE(f.Summary.empty()) << "no summary row";
        const Parsed p = ParseBytes(f.Bytes);
        const TsvRow& s = f.Summary;
        const int32_t frames = p.Outcome.FrameCount;
        EXPECT_EQ(frames, ToInt(s.at("scan_frames")));
        EXPECT_EQ(ScanEnd(p.Outcome), s.at("scan_end"));
        // Without a frame, only the count and the ending are compared; extent, loops, delays and
        // disposals are left out.
        if (frames == 0) continue;
        // The screen size is compared as text in the table's "WxH" form, such as "11x13".
        EXPECT_EQ(std::to_string(p.Rec.ScreenWidth) + "x" + std::to_string(p.Rec.ScreenHeight), s.at("union_extent"));
        EXPECT_EQ(p.Rec.Loops, ToInt(s.at("scan_loops")));
        // Both lists may be cut short in the table, so they are compared as prefixes of the frame
        // list and not by length.
        const std::vector<int64_t> delays = ListPrefix(s.at("scan_delays_ms"));
        const std::vector<int64_t> disposals = ListPrefix(s.at("scan_disposals"));
        // Fatal, since the loops below index Frames by position in these lists; a list longer than
        // the frame count would read past the end.
        ASSERT_LE(delays.size(), size_t(frames));
        ASSERT_LE(disposals.size(), size_t(frames));
        for (size_t i = 0; i < delays.size(); ++i) EXPECT_EQ(p.Rec.Frames[i].Delay, delays[i]) << "frame " << i + 1;
        for (size_t i = 0; i < disposals.size(); ++i) EXPECT_EQ(p.Rec.Frames[i].Disposal, disposals[i]) << "frame " << i + 1;
    }
}

// ---- Loading every file through the control

// Surfaces the drawing layer refuses make a load fail although the walk accepted images: an image
// of no area, or more pixel memory than a surface may have.
bool SurfaceRefused(const movie::ParsedGif& rec) {
    // The frames are measured as one strip, side by side: widths add up and the tallest frame sets
    // the height. Two frames of 10x10 and 8x9 make a strip of 18x10. The sums are 64-bit so that
    // many wide frames cannot overflow them.
    int64_t stripWidth = 0, stripHeight = 0;
    for (const FrameRecord& f : rec.Frames) {
        stripWidth += f.Width;
        stripHeight = std::max<int64_t>(stripHeight, f.Height);
    }
    // Needs at least one frame. The caller tests for a frame count of 0 first, and the
    // short-circuit keeps this from being reached then.
    const FrameRecord& first = rec.Frames.front();
    // Bytes of a surface whose rows are padded to whole 32-bit words. At 24 bits a width of 11
    // needs 264 bits, which rounds up to 9 words or 36 bytes a row; 13 rows take 468 bytes.
    auto tooLarge = [](int64_t width, int64_t height, int64_t bits) {
        return ((width * bits + 31) / 32) * 4 * height > int64_t(platform::kMaxSurfaceBytes);
    };
    // Only the first image is tested for having no area. The strip is measured at 8 bits a pixel,
    // the whole screen at 24.
    return first.Width == 0 || first.Height == 0 || tooLarge(stripWidth, stripHeight, 8) ||
           tooLarge(rec.ScreenWidth, rec.ScreenHeight, 24);
}

// Every file, malformed ones included, either loads with the frames the walk accepted or leaves
// the control empty; painting and stepping through what loaded must hold up too.
TEST(CorpusScan, EveryFileLoadsOrFailsCleanly) {
    SKIP_WITHOUT_CORPUS();
    // One loop and one container serve the whole corpus; each file gets a control of its own,
    // placed and removed within its turn.
    host::headless::VirtualClockLoop loop;
    host::headless::HeadlessContainer container(loop, 200, 200);
    for (const CorpusFile& f : CorpusFiles()) {
        SCOPED_TRACE(f.Name);
        // The same bytes are walked directly first, which gives the frame count and screen size
        // that the control is held to.
        const Parsed p = ParseBytes(f.Bytes);
        auto& gif = container.Place<ucAniGIF>(0, 0, 120, 120);
        auto& site = container.SiteOf(gif);
        gif.SetDelayAnimation(0);
        const bool loaded = bool(gif.LoadAnimatedGIF_Array(f.Bytes));
        if (loaded) {
            EXPECT_EQ(gif.FrameCount(), p.Outcome.FrameCount);
            EXPECT_EQ(gif.Movie().ScreenWidth(), p.Rec.ScreenWidth);
            EXPECT_EQ(gif.Movie().ScreenHeight(), p.Rec.ScreenHeight);
            // Painting right after the load covers the first frame before any step is taken.
            site.PaintNow();
            // As many steps as there are frames, but at most 64, so that a file with hundreds of
            // frames does not draw out the run. Each step is painted, as a bad frame may only show
            // up in drawing.
            for (int32_t i = 0; i < std::min(gif.FrameCount(), 64); ++i) {
                gif.SetAction(3);
                site.PaintNow();
            }
        } else {
            // A failed load needs a reason that can be worked out from the walk: no image
            // accepted, or a surface that would be refused. Any other failure is reported with the
            // number of images accepted.
            EXPECT_TRUE(p.Outcome.FrameCount == 0 || SurfaceRefused(p.Rec))
                << "the walk accepted " << p.Outcome.FrameCount << " images";
            // After a failed load nothing may be left over: current frame 0, no frame records and
            // no drawing surface for the frames.
            EXPECT_EQ(gif.CurrentFrame(), 0);
            EXPECT_TRUE(gif.Movie().Frames().empty());
            EXPECT_FALSE(gif.Movie().FramesDC());
        }
        // gif and site refer to this file's control and are not used past this point; the next
        // turn places a new one.
        container.Remove(gif);
    }
}

// ---- The frame records against giflib

// giflib keeps the extension blocks before each image; the walk takes the last graphic control.
// Files whose graphic controls have a layout the walk does not assume are not compared.
bool HasUnusualControl(const std::vector<OracleImage>& images) {
    // One such image is enough to leave out the whole file, not just that frame.
    return std::any_of(images.begin(), images.end(),
                       [](const OracleImage& image) { return image.ControlUnusual; });
}

// Compares each frame's place, size, delay, disposal and transparency with what giflib decodes
// from the same bytes. Files that the two readers cannot be matched on frame by frame are passed
// over and not counted as compared.
TEST(CorpusScan, FramesAgreeWithGiflib) {
    SKIP_WITHOUT_CORPUS();
    int compared = 0;
    for (const CorpusFile& f : CorpusFiles()) {
        const Parsed p = ParseBytes(f.Bytes);
        // Only walks that reached the trailer with at least one frame are compared; one that ended
        // early may hold fewer images than the file does.
        if (p.Outcome.End != ParseEnd::Trailer || p.Outcome.FrameCount == 0) continue;
        const auto reference = DecodeWithGiflib(f.Bytes);
        // The frames are paired by index, so a file is also left out when giflib fails on it or
        // finds another number of images.
        if (!reference || HasUnusualControl(*reference) ||
            reference->size() != size_t(p.Outcome.FrameCount)) {
            continue;
        }
        SCOPED_TRACE(f.Name);
        ++compared;
        for (size_t i = 0; i < reference->size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            const OracleImage& want = (*reference)[i];
            const FrameRecord& have = p.Rec.Frames[i];
            EXPECT_EQ(have.Left, want.Left);
            EXPECT_EQ(have.Top, want.Top);
            EXPECT_EQ(have.Width, want.Width);
            EXPECT_EQ(have.Height, want.Height);
            // giflib's delay is in hundredths of a second and the record's in milliseconds: 12
            // becomes 120.
            EXPECT_EQ(have.Delay, want.DelayCs * 10);
            // The records keep disposals 0 to 3 and turn higher values into 0. A 3, restore to
            // previous, also becomes 0 on the first frame, which has nothing before it; on frame 2
            // it stays 3.
            const int32_t disposal = (want.Disposal > 3 || (want.Disposal == 3 && i == 0)) ? 0 : want.Disposal;
            EXPECT_EQ(have.Disposal, disposal);
            // The oracle marks a missing transparent colour with a negative index, while the
            // record has a flag of 0 and index 0. Index 0 alone therefore does not say that colour
            // 0 is transparent.
            EXPECT_EQ(have.HasTransparency, want.TransparentIndex >= 0 ? 1 : 0);
            EXPECT_EQ(have.TransparentIndex, want.TransparentIndex >= 0 ? want.TransparentIndex : 0);
        }
    }
    // Since files are passed over without a message, this keeps the test from passing when all of
    // them were.
    EXPECT_GT(compared, 0) << "giflib read no corpus file completely";
}

// ---- quillmere-info

ToolRun RunInfo(const std::string& arguments) { return RunTool("quillmere-info", arguments); }

// Puts bytes in a file for the tool to read and removes it at the end of the scope. The name comes
// from the process id alone: test processes running side by side keep apart, but within one
// process every object uses the same path, and a new one replaces the bytes of the one before.
class TempGif {
public:
    explicit TempGif(const std::vector<uint8_t>& bytes)
        : Path(fs::temp_directory_path() / ("quillmere-info-" + std::to_string(::getpid()) + ".gif")) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a tool run can open the file.
        std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    // Removing a file that is already gone is no error, so two objects with the same path can both
    // do it.
    ~TempGif() { fs::remove(Path); }
    fs::path Path;
};

TEST(InfoTool, JsonReportsTheFrameRecords) {
    // The second image reaches past the 10x10 screen, to 3 + 8 = 11 across and 4 + 9 = 13 down,
    // which is why 11x13 is expected below. The third has no graphic control, so it must show
    // delay 0, disposal 0 and no transparency, not the second one's values.
    const std::vector<uint8_t> bytes = GifBuilder(10, 10)
                                           .GlobalTable({0x000000, 0xFFFFFF, 0xFF0000})
                                           .Loop(4)
                                           .Control({1, 12, std::nullopt})
                                           .Image({0, 0, 10, 10, std::vector<uint8_t>(100, 1)})
                                           .Control({2, 30, 2})
                                           .Image({3, 4, 8, 9, std::vector<uint8_t>(72, 2), {0x00FF00, 0x0000FF}})
                                           .Image({1, 2, 2, 2, {0, 1, 1, 0}})
                                           .Trailer()
                                           .Bytes();
    const TempGif file(bytes);
    const ToolRun run = RunInfo("--json " + Quoted(file.Path.string()));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto doc = JsonReader(run.Out).Document();
    ASSERT_TRUE(doc) << run.Out;
    const Json& j = *doc;
    EXPECT_TRUE(j["Loaded"].Bool);
    EXPECT_EQ(j["ScreenWidth"].Int(), 11);
    EXPECT_EQ(j["ScreenHeight"].Int(), 13);
    EXPECT_EQ(j["Loops"].Int(), 4);
    EXPECT_EQ(j["FrameCount"].Int(), 3);
    ASSERT_EQ(j["Frames"].Items.size(), 3u);
    struct Want {
        int64_t Left, Top, Width, Height, Delay, ColorTableIndex, TransparentIndex, HasTransparency, Disposal, Colors;
    };
    // Frames 1 and 3 use table 0, the global one, whose three colours are filled up to 4, as GIF
    // tables hold a power of two. Frame 2 uses its own table 1 with 2 colours. Delays of 12 and 30
    // hundredths become 120 and 300 ms.
    const Want want[] = {{0, 0, 10, 10, 120, 0, 0, 0, 1, 4}, {3, 4, 8, 9, 300, 1, 2, 1, 2, 2}, {1, 2, 2, 2, 0, 0, 0, 0, 0, 4}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const Json& f = j["Frames"].Items[i];
        const Want& w = want[i];
        EXPECT_EQ(f["Left"].Int(), w.Left);
        EXPECT_EQ(f["Top"].Int(), w.Top);
        EXPECT_EQ(f["Width"].Int(), w.Width);
        EXPECT_EQ(f["Height"].Int(), w.Height);
        EXPECT_EQ(f["Delay"].Int(), w.Delay);
        EXPECT_EQ(f["ColorTableIndex"].Int(), w.ColorTableIndex);
        EXPECT_EQ(f["TransparentIndex"].Int(), w.TransparentIndex);
        EXPECT_EQ(f["HasTransparency"].Int(), w.HasTransparency);
        EXPECT_EQ(f["Disposal"].Int(), w.Disposal);
        EXPECT_EQ(f["Colors"].Int(), w.Colors);
    }

    const ToolRun text = RunInfo(Quoted(file.Path.string()));
    EXPECT_EQ(text.ExitCode, 0);
    EXPECT_NE(text.Out.find("frames  3"), std::string::npos) << text.Out;
}

// Every table in file order: the global one, then each local one, as many colours as it holds;
// a file without a global table lists an empty table 0.
TEST(InfoTool, PaletteListsEveryTablesColours) {
    const auto strings = [](const Json& array) {
        std::vector<std::string> items;
        for (const Json& item : array.Items) items.push_back(item.String);
        return items;
    };
    struct Case {
        std::string name;
        bool globalTable;
        std::vector<std::vector<std::string>> want;
    };
    // The three global colours come back as four, the last being black filler. Without a global
    // table the local one still has number 1, as the empty table 0 keeps its place.
    const Case cases[] = {
        {"global and local",
         true,
         {{"#000000", "#FFFFFF", "#FF0000", "#000000"}, {"#00FF00", "#0000FF"}}},
        {"local only", false, {{}, {"#00FF00", "#0000FF"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifBuilder gif(2, 1);
        if (c.globalTable) gif.GlobalTable({0x000000, 0xFFFFFF, 0xFF0000});
        gif.Image({0, 0, 2, 1, {1, 0}, {0x00FF00, 0x0000FF}});
        const TempGif file(gif.Trailer().Bytes());
        const ToolRun run = RunInfo("--palette --json " + Quoted(file.Path.string()));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const auto doc = JsonReader(run.Out).Document();
        ASSERT_TRUE(doc) << run.Out;
        const Json& tables = (*doc)["ColorTables"];
        // Fatal, because the loop below indexes the tool's tables by the expected count.
        ASSERT_EQ(tables.Items.size(), c.want.size());
        for (size_t t = 0; t < c.want.size(); ++t) EXPECT_EQ(strings(tables.Items[t]), c.want[t]) << t;

        // Here the option follows the file name, so this also checks that the tool takes options
        // after operands. The text expected is the same in both cases, as the local table is
        // number 1 either way.
        const ToolRun text = RunInfo(Quoted(file.Path.string()) + " --palette");
        EXPECT_EQ(text.ExitCode, 0);
        EXPECT_NE(text.Out.find("table 1 (local): 2 colours\n   #00FF00 #0000FF\n"), std::string::npos)
            << text.Out;
    }
}

TEST(InfoTool, ExitStatus) {
    const TempGif notGif({'P', 'K', 3, 4, 0, 0, 0, 0});
    const ToolRun rejected = RunInfo("--json " + Quoted(notGif.Path.string()));
    // A file that can be read but not loaded gives status 1 and still prints a full JSON object,
    // with Loaded false and no frames.
    EXPECT_EQ(rejected.ExitCode, 1);
    const auto doc = JsonReader(rejected.Out).Document();
    ASSERT_TRUE(doc) << rejected.Out;
    EXPECT_FALSE((*doc)["Loaded"].Bool);
    EXPECT_EQ((*doc)["FrameCount"].Int(), 0);
    EXPECT_TRUE((*doc)["Frames"].Items.empty());

    GifBuilder small(8, 8);
    small.GlobalTable({0x000000, 0xFFFFFF}).Image({0, 0, 8, 8, std::vector<uint8_t>(64, 1)});
    // This takes over the path of notGif, whose run is already done; keep further runs on notGif
    // above this line.
    const TempGif gif(small.Trailer().Bytes());
    // The same file is refused with a budget of 0 and loads with 1, so the option itself decides
    // the outcome.
    const ToolRun overBudget = RunInfo("--json --max-memory 0 " + Quoted(gif.Path.string()));
    EXPECT_EQ(overBudget.ExitCode, 1);
    const auto refused = JsonReader(overBudget.Out).Document();
    ASSERT_TRUE(refused) << overBudget.Out;
    EXPECT_EQ((*refused)["Result"].String, "over the memory budget");
    const ToolRun underBudget = RunInfo("--json --max-memory 1 " + Quoted(gif.Path.string()));
    EXPECT_EQ(underBudget.ExitCode, 0);

    const ToolRun missing = RunInfo("--json /nonexistent/none.gif");
    // An unreadable file gives status 2, nothing on standard output and exactly one line of error
    // text.
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_TRUE(missing.Out.empty());
    EXPECT_EQ(std::count(missing.Err.begin(), missing.Err.end(), '\n'), 1) << missing.Err;

    // In turn: no arguments, two options without a file, an unknown option, a budget that is no
    // number, and a value given to an option that takes none.
    for (const char* usage : {"", "--json", "--palette", "--frobnicate x.gif",
                              "--max-memory x a.gif", "--palette=1 x.gif"}) {
        SCOPED_TRACE(usage);
        const ToolRun run = RunInfo(usage);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find("Try 'quillmere-info --help'"), std::string::npos) << run.Err;
    }
}

// On corpus files the tool reports what the control holds after the same load.
TEST(InfoTool, AgreesWithTheControlOnCorpusFiles) {
    SKIP_WITHOUT_CORPUS();
    // Every 25th file: a spread over the sources and categories.
    for (size_t k = 0; k < CorpusFiles().size(); k += 25) {
        const CorpusFile& f = CorpusFiles()[k];
        SCOPED_TRACE(f.Name);
        // The tool reads the file from disk with its default budget, while the walk below uses the
        // bytes already in memory.
        const ToolRun run = RunInfo("--json " + Quoted((CorpusDir() / f.Name).string()));
        const Parsed p = ParseBytes(f.Bytes);
        const auto doc = JsonReader(run.Out).Document();
        ASSERT_TRUE(doc) << run.Out;
        const bool loaded = (*doc)["Loaded"].Bool;
        // The exit status and the Loaded member must tell the same story, for refused files too.
        EXPECT_EQ(run.ExitCode, loaded ? 0 : 1);
        // Whether a refusal is justified is checked by EveryFileLoadsOrFailsCleanly, not here.
        if (!loaded) continue;
        EXPECT_EQ((*doc)["FrameCount"].Int(), p.Outcome.FrameCount);
        EXPECT_EQ((*doc)["ScreenWidth"].Int(), p.Rec.ScreenWidth);
        EXPECT_EQ((*doc)["ScreenHeight"].Int(), p.Rec.ScreenHeight);
        EXPECT_EQ((*doc)["Loops"].Int(), p.Rec.Loops);
        const auto& frames = (*doc)["Frames"].Items;
        ASSERT_EQ(frames.size(), p.Rec.Frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i]["Delay"].Int(), p.Rec.Frames[i].Delay);
            EXPECT_EQ(frames[i]["Disposal"].Int(), p.Rec.Frames[i].Disposal);
            EXPECT_EQ(frames[i]["Width"].Int(), p.Rec.Frames[i].Width);
        }
    }
}

}  // namespace
}  // namespace quillmere::testing
