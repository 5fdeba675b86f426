// SPDX-License-Identifier: MIT
// quillmere-info's facts beyond the frame records (interlace, own colour table, compressed size,
// extensions, delays raw and as played, a pass's length, loops in both conventions), its frame
// selections, and several files in one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/gif_builder.h"
#include "tools/json_reader.h"
#include "tools/tool_run.h"

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;

const RgbTable kColours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// A 1x1 image at the origin whose LZW data (clear, 0, end at minimum code size 2) is stored as
// two sub-blocks of one byte: two data bytes in all.
const std::vector<uint8_t> kTwoSubBlockImage = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x02,
                                                0x01, 0x44, 0x01, 0x01, 0x00};

// Frame 1 interlaced after a comment, an application extension and the loop count; frame 2
// after an unknown extension and a plain text one, with its data in two sub-blocks; frame 3 with
// its own colour table and no graphic control; a comment before the trailer.
std::vector<uint8_t> ExtensionsGif() {
    GifBuilder gif(4, 2);
    gif.GlobalTable(kColours)
        .Comment("hello \"you\"\ncaf\xE9")
        .Raw({0x21, 0xFF, 11, 'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P', 2, 'h', 'i', 0})
        .Loop(3)
        .Control({0, 0, std::nullopt})
        .Image({0, 0, 4, 2, Pixels({"0123", "3210"}), {}, true})
        .Raw({0x21, 0x99, 3, 1, 2, 0xAB, 0})
        .Raw({0x21, 0x01, 12, 0, 0, 0, 0, 4, 0, 2, 0, 8, 8, 1, 0, 2, 'o', 'k', 0})
        .Control({2, 2, 0})
        .Raw(kTwoSubBlockImage)
        .Image({1, 1, 2, 1, Pixels({"10"}), {0x445566, 0x778899}})
        .Comment("tail");
    return gif.Trailer().Bytes();
}

std::vector<uint8_t> PlainGif(std::optional<uint16_t> loops) {
    GifBuilder gif(2, 1);
    gif.GlobalTable(kColours);
    if (loops) gif.Loop(*loops);
    gif.Control({1, 7, std::nullopt}).Image({0, 0, 2, 1, Pixels({"12"})});
    gif.Control({1, 12, std::nullopt}).Image({0, 0, 1, 1, Pixels({"3"})});
    return gif.Trailer().Bytes();
}

class InfoCli : public ToolFolderTest {
protected:
    ToolRun Info(const std::string& arguments) const {
        return RunTool("quillmere-info", arguments, "cd " + Quoted(Dir.string()) + " &&");
    }
    // Each line of the output as a JSON object.
    static std::vector<Json> Lines(const std::string& out) {
        std::vector<Json> objects;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            auto doc = JsonReader(line).Document();
            EXPECT_TRUE(doc) << line;
            if (doc) objects.push_back(std::move(*doc));
        }
        return objects;
    }
    static std::vector<int64_t> FrameNumbers(const Json& file) {
        std::vector<int64_t> numbers;
        for (const Json& frame : file["Frames"].Items) numbers.push_back(frame["Frame"].Int());
        return numbers;
    }
};

TEST_F(InfoCli, ReportsEachFramesFactsAndExtensions) {
    Write("ext.gif", ExtensionsGif());
    const ToolRun run = Info("--json --hex ext.gif");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<Json> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 1u) << run.Out;
    const Json& j = lines[0];
    EXPECT_EQ(j["File"].String, "ext.gif");
    EXPECT_TRUE(j["LoopBlock"].Bool);
    EXPECT_EQ(j["Loops"].Int(), 3);
    EXPECT_EQ(j["ControlPasses"].Int(), 3);
    EXPECT_EQ(j["BrowserPasses"].Int(), 4);
    // 0 and 20 ms are shown for the control's floor of 50 ms, and a frame without a graphic
    // control for the same.
    EXPECT_EQ(j["PassMs"].Int(), 150);
    EXPECT_EQ(j["FileDelayCs"].Int(), 2);
    const auto& frames = j["Frames"].Items;
    ASSERT_EQ(frames.size(), 3u);

    struct Want {
        bool Interlaced, LocalColorTable;
        int64_t DelayCs, DisplayMs;
        std::vector<std::string> Types;
    };
    const Want want[] = {{true, false, 0, 50, {"Comment", "Application", "Application"}},
                         {false, false, 2, 50, {"Unknown", "PlainText"}},
                         {false, true, 0, 50, {}}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const Json& f = frames[i];
        EXPECT_EQ(f["Frame"].Int(), int64_t(i + 1));
        EXPECT_EQ(f["Interlaced"].Bool, want[i].Interlaced);
        EXPECT_EQ(f["LocalColorTable"].Bool, want[i].LocalColorTable);
        EXPECT_EQ(f["DelayCs"].Int(), want[i].DelayCs);
        EXPECT_EQ(f["Delay"].Int(), want[i].DelayCs * 10);
        EXPECT_EQ(f["DisplayMs"].Int(), want[i].DisplayMs);
        EXPECT_GT(f["DataBytes"].Int(), 0);
        std::vector<std::string> types;
        for (const Json& e : f["Extensions"].Items) types.push_back(e["Type"].String);
        EXPECT_EQ(types, want[i].Types);
    }
    EXPECT_EQ(frames[1]["DataBytes"].Int(), 2) << "the data bytes of both sub-blocks, no length bytes";

    const auto& first = frames[0]["Extensions"].Items;
    EXPECT_EQ(first[0]["Text"].String, "hello \"you\"\ncaf\xE9") << "read as Latin-1";
    EXPECT_EQ(first[1]["Name"].String, "XMP DataXMP");
    EXPECT_EQ(first[1]["Bytes"].Int(), 2);
    EXPECT_EQ(first[2]["Name"].String, "NETSCAPE2.0");
    const Json& unknown = frames[1]["Extensions"].Items[0];
    EXPECT_EQ(unknown["Label"].Int(), 0x99);
    EXPECT_EQ(unknown["Bytes"].Int(), 3);
    EXPECT_EQ(unknown["Hex"].String, "0102ab");
    ASSERT_EQ(j["ExtensionsAfterLastFrame"].Items.size(), 1u);
    EXPECT_EQ(j["ExtensionsAfterLastFrame"].Items[0]["Text"].String, "tail");

    // Unknown extensions' bytes only when asked for.
    const ToolRun plain = Info("--json ext.gif");
    const std::vector<Json> plainLines = Lines(plain.Out);
    ASSERT_EQ(plainLines.size(), 1u);
    EXPECT_EQ(plainLines[0]["Frames"].Items[1]["Extensions"].Items[0].MemberKeys,
              (std::vector<std::string>{"Type", "Label", "Bytes"}));

    const ToolRun text = Info("--hex ext.gif");
    ASSERT_EQ(text.ExitCode, 0) << text.Err;
    for (const std::string line :
         {"  loops   3 passes (loop count 3; a browser plays it 4 passes)\n",
          "  pass    150 ms as the control plays it (the file's delays: 20 ms)\n",
          "  frame 1: comment \"hello \\\"you\\\"\\ncaf\\u00e9\"\n",
          "  frame 1: application \"NETSCAPE2.0\" (3 bytes)\n", "  frame 2: extension 0x99 (3 bytes) 0102ab\n",
          "  frame 2: plain text (14 bytes)\n", "  after the last frame: comment \"tail\"\n"}) {
        EXPECT_NE(text.Out.find(line), std::string::npos) << line << text.Out;
    }
}

// The control plays a loop count n as n passes and no loop count for ever; a browser plays
// n + 1 passes, and once without a loop count; 0 is for ever in both.
TEST_F(InfoCli, CountsLoopsInBothConventions) {
    struct Case {
        std::optional<uint16_t> Loops;
        bool LoopBlock;
        int64_t ControlPasses, BrowserPasses;
        std::string Text;
    };
    const Case cases[] = {
        {std::nullopt, false, 0, 1, "forever (no loop count; a browser plays it once)"},
        {0, true, 0, 0, "forever (loop count 0; a browser plays it forever)"},
        {1, true, 1, 2, "1 pass (loop count 1; a browser plays it 2 passes)"},
        {65535, true, 65535, 65536, "65535 passes (loop count 65535; a browser plays it 65536 passes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Write("loops.gif", PlainGif(c.Loops));
        const std::vector<Json> lines = Lines(Info("--json loops.gif").Out);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["LoopBlock"].Bool, c.LoopBlock);
        EXPECT_EQ(lines[0]["ControlPasses"].Int(), c.ControlPasses);
        EXPECT_EQ(lines[0]["BrowserPasses"].Int(), c.BrowserPasses);
        EXPECT_EQ(lines[0]["PassMs"].Int(), 70 + 120);
        EXPECT_NE(Info("loops.gif").Out.find("  loops   " + c.Text + "\n"), std::string::npos);
    }
}

TEST_F(InfoCli, ListsTheFramesSelected) {
    GifBuilder gif(1, 1);
    gif.GlobalTable(kColours);
    for (int k = 0; k < 6; ++k) gif.Control({1, uint16_t(k + 1), std::nullopt}).Image({0, 0, 1, 1, {uint8_t(k % 4)}});
    Write("six.gif", gif.Trailer().Bytes());
    struct Case {
        std::string Selection;
        std::vector<int64_t> Frames;
    };
    const Case cases[] = {
        {"3", {3}},           {"2-4", {2, 3, 4}},       {"4-", {4, 5, 6}},       {"-1", {6}},
        {"-2-", {5, 6}},      {"-3--2", {4, 5}},        {"5-3", {5, 4, 3}},      {"1,6,1", {1, 6}},
        {"2-3,1,-1", {2, 3, 1, 6}}, {"6-6", {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Selection);
        const ToolRun run = Info("--json --frames " + c.Selection + " six.gif");
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::vector<Json> lines = Lines(run.Out);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["FrameCount"].Int(), 6);
        EXPECT_EQ(FrameNumbers(lines[0]), c.Frames);
        for (const Json& frame : lines[0]["Frames"].Items) EXPECT_EQ(frame["DelayCs"].Int(), frame["Frame"].Int());
    }
    const ToolRun text = Info("--frames=-1 six.gif");
    EXPECT_NE(text.Out.find("\n      6 "), std::string::npos) << text.Out;
    EXPECT_EQ(text.Out.find("\n      1 "), std::string::npos) << text.Out;

    // A frame the file lacks fails that file; a selection that is none is a usage error.
    const ToolRun beyond = Info("--frames 2,7 six.gif");
    EXPECT_EQ(beyond.ExitCode, 1);
    EXPECT_EQ(beyond.Err, "quillmere-info: six.gif: no frame 7 (it has 6)\n");
    EXPECT_EQ(Info("--frames=-7 six.gif").Err, "quillmere-info: six.gif: no frame -7 (it has 6)\n");
    for (const std::string bad : {"0", "", "1,", ",2", "1-x", "+1", "1--", "--1", "2-3-4", "1 2", "65536"}) {
        SCOPED_TRACE(bad);
        const ToolRun run = Info("--frames='" + bad + "' six.gif");
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find("bad value for --frames: " + bad + "\n"), std::string::npos) << run.Err;
    }
}

// Several files: one JSON object a line, each with its own verdict, in the order given; the
// exit status is the worst of them (2 unreadable over 1 not loaded over 0).
TEST_F(InfoCli, ReadsSeveralFilesInOneRun) {
    Write("a.gif", PlainGif(2));
    Write("b.gif", {'G', 'I', 'F', '8', '9', 'a'});
    Write("c.gif", {'P', 'K', 3, 4});
    struct Case {
        std::string Operands;
        int Status;
        std::vector<std::string> Files;  // the JSON lines' files, in order
    };
    const Case cases[] = {
        {"a.gif a.gif", 0, {"a.gif", "a.gif"}},
        {"a.gif c.gif", 1, {"a.gif", "c.gif"}},
        {"missing.gif a.gif b.gif", 2, {"a.gif", "b.gif"}},
        {"c.gif - < a.gif", 1, {"c.gif", "(standard input)"}},
    };
    for (const std::string option : {"--json", "--jsonl"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(option + " " + c.Operands);
            const ToolRun run = Info(option + " " + c.Operands);
            EXPECT_EQ(run.ExitCode, c.Status) << run.Err;
            const std::vector<Json> lines = Lines(run.Out);
            std::vector<std::string> files;
            for (const Json& line : lines) files.push_back(line["File"].String);
            EXPECT_EQ(files, c.Files);
            for (const Json& line : lines) EXPECT_EQ(line["Loaded"].Bool, line["File"].String != "c.gif" &&
                                                                              line["File"].String != "b.gif");
        }
    }
    const ToolRun mixed = Info("--json missing.gif b.gif");
    EXPECT_NE(mixed.Err.find("quillmere-info: missing.gif: No such file or directory\n"), std::string::npos);
    EXPECT_NE(mixed.Err.find("quillmere-info: b.gif: not a GIF the control shows"), std::string::npos);

    // As text, one summary after another.
    const ToolRun text = Info("a.gif c.gif a.gif");
    EXPECT_EQ(text.ExitCode, 1);
    EXPECT_EQ(text.Out.find("a.gif\n  screen"), 0u) << text.Out;
    EXPECT_NE(text.Out.find("\n\na.gif\n  screen"), std::string::npos) << text.Out;
    EXPECT_EQ(text.Out.find("c.gif"), std::string::npos);
}

}  // namespace
}  // namespace quillmere::testing
