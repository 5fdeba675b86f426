// SPDX-License-Identifier: MIT
// quillmere-render's frame selections, --frame and standard output: every frame it writes by a
// seek is the frame one pass shows, whatever the order asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/gif_builder.h"
#include "tools/png_reader.h"
#include "tools/tool_run.h"

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;

// Six frames on a 4x2 screen, index 0 transparent where a frame says so: one over the screen,
// one put back by disposal 3, one cleared by disposal 2, one over the screen cleared after it,
// and two that build on what is left.
std::vector<uint8_t> SixFrames() {
    // Control takes disposal, delay in hundredths of a second and the transparent index; Image
    // takes left, top, width, height and pixels. The disposals make a frame depend on earlier
    // ones, so a seek that starts from the wrong picture shows. In frame 4, index 0 lets frame 1
    // through, but at (1, 1) it shows the background, because frame 3 covered that pixel and was
    // then cleared.
    GifBuilder gif(4, 2);
    gif.GlobalTable({0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF});
    gif.Control({1, 10, std::nullopt}).Image({0, 0, 4, 2, Pixels({"1212", "2121"})});
    gif.Control({3, 20, 0}).Image({1, 0, 2, 2, Pixels({"30", "03"})});
    gif.Control({2, 0, std::nullopt}).Image({0, 1, 2, 1, Pixels({"44"})});
    gif.Control({2, 7, 0}).Image({0, 0, 4, 2, Pixels({"0505", "5050"})});
    gif.Control({1, 3, std::nullopt}).Image({2, 0, 2, 1, Pixels({"66"})});
    gif.Control({1, 10, 0}).Image({0, 0, 1, 2, Pixels({"7", "0"})});
    return gif.Trailer().Bytes();
}

// Fixture whose reference is the renderer's own output: one pass over all six frames fills pass
// and passgifs, and the tests compare selected frames with those.
class RenderSelection : public ToolFolderTest {
protected:
    void SetUp() override {
        ToolFolderTest::SetUp();
        Write("six.gif", SixFrames());
        // Later runs that compare PNG pixels must give this same background, since it shows
        // wherever no frame has drawn. A failed assertion here keeps the test body from running.
        const ToolRun pass = Render("six.gif --out pass --export passgifs --background 102030");
        ASSERT_EQ(pass.ExitCode, 0) << pass.Err;
    }
    ToolRun Render(const std::string& arguments) const {
        // The command starts in the test's folder, so plain relative names work, and shell
        // redirections can be part of the arguments.
        return RunTool("quillmere-render", arguments, "cd " + Quoted(Dir.string()) + " &&");
    }
    static std::string Slurp(const fs::path& path) {
        // A file that cannot be opened gives an empty string, not an error.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string FrameFile(int32_t frame, const char* extension) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.%s", frame, extension);
        return name;
    }
    // The pixels of a PNG, or nothing when it cannot be read.
    static std::vector<uint8_t> Pixels(const fs::path& path) {
        const auto image = ReadPngRgba(path.string());
        return image ? image->Rgba : std::vector<uint8_t>{};
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir)) names.push_back(entry.path().filename().string());
        // Directory iteration has no set order, so the names are sorted before they are compared
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RenderSelection, WritesTheFramesSelectedAsThePassShowsThem) {
    struct Case {
        std::string Selection;
        std::vector<int32_t> Frames;
    };
    // Negative numbers count from the end: of six frames, -1 is 6 and -3--2 is 4 to 5. A falling
    // range keeps its falling order, and a repeated frame counts once, at its first place, so
    // 5,2,5,6 gives 5, 2, 6.
    const Case cases[] = {
        {"--frames 3", {3}},        {"--frames 2-4", {2, 3, 4}},   {"--frames 4-", {4, 5, 6}},
        {"--frames=-1", {6}},       {"--frames=-3--2", {4, 5}},    {"--frames 6-1", {6, 5, 4, 3, 2, 1}},
        {"--frames 5,2,5,6", {5, 2, 6}}, {"--frame 5", {5}},      {"--frame=-6", {1}},
        {"--frames 1-", {1, 2, 3, 4, 5, 6}},
    };
    // Display times as the control shows them: no less than 50 ms.
    const int32_t displayMs[] = {100, 200, 50, 70, 50, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Selection);
        // The renderer refuses an output folder that is not empty, so the previous case's folders
        // have to go first.
        fs::remove_all(Dir / "sel");
        fs::remove_all(Dir / "selgifs");
        const ToolRun run = Render("six.gif -o sel --export selgifs --background 102030 " + c.Selection);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        std::string json = "[";
        for (size_t i = 0; i < c.Frames.size(); ++i) {
            // Entries follow the order of the selection, not of the file. Frames count from 1 and
            // displayMs from 0; frame 5 has a delay of 3, which is 30 ms, and is expected as 50.
            json += std::string(i ? ",\n " : "\n ") + "{\"Frame\": " + std::to_string(c.Frames[i]) +
                    ", \"DisplayMs\": " + std::to_string(displayMs[c.Frames[i] - 1]) + "}";
        }
        EXPECT_EQ(Slurp(Dir / "sel" / "frames.json"), json + "\n]\n");
        for (int32_t frame = 1; frame <= 6; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            // All six frames are looked at, so a file written for a frame outside the selection
            // fails the case too.
            const bool selected = std::find(c.Frames.begin(), c.Frames.end(), frame) != c.Frames.end();
            const fs::path png = Dir / "sel" / FrameFile(frame, "png");
            ASSERT_EQ(fs::exists(png), selected);
            ASSERT_EQ(fs::exists(Dir / "selgifs" / FrameFile(frame, "gif")), selected);
            if (!selected) continue;
            const std::vector<uint8_t> want = Pixels(Dir / "pass" / FrameFile(frame, "png"));
            // An unreadable PNG gives no pixels, so without this check two unreadable files would
            // compare as equal.
            ASSERT_FALSE(want.empty());
            EXPECT_EQ(Pixels(png), want);
            EXPECT_EQ(Slurp(Dir / "selgifs" / FrameFile(frame, "gif")),
                      Slurp(Dir / "passgifs" / FrameFile(frame, "gif")));
        }
    }
}

TEST_F(RenderSelection, WritesOneFrameToStandardOutput) {
    ASSERT_EQ(Render("six.gif --frame 5 -o - --background 102030 > five.png").ExitCode, 0);
    EXPECT_EQ(Pixels(Dir / "five.png"), Pixels(Dir / "pass" / FrameFile(5, "png")));
    // Frame -2 of six is frame 5 again. Naming the PNG format must change nothing, so here the
    // files are compared byte for byte.
    ASSERT_EQ(Render("six.gif --frame=-2 --out - --format png --background 102030 > five-again.png").ExitCode, 0);
    EXPECT_EQ(Slurp(Dir / "five-again.png"), Slurp(Dir / "five.png"));
    const std::string exported = Slurp(Dir / "passgifs" / FrameFile(5, "gif"));
    ASSERT_FALSE(exported.empty());
    for (const std::string asGif : {"--export -", "-o - --format gif", "--frames 5-5 --export -"}) {
        SCOPED_TRACE(asGif);
        // The case that brings its own --frames gets no --frame, because the renderer refuses the
        // two together.
        const std::string frame = asGif.find("--frames") == std::string::npos ? "--frame 5 " : "";
        // No background is given, though the reference run had one: the exported GIF has to come
        // out the same without it.
        ASSERT_EQ(Render("six.gif " + frame + asGif + " > five.gif").ExitCode, 0);
        EXPECT_EQ(Slurp(Dir / "five.gif"), exported);
    }
    // Standard input in, standard output out, nothing else written.
    ASSERT_EQ(Render("- --frame 1 -o - --background 102030 < six.gif > one.png").ExitCode, 0);
    EXPECT_EQ(Pixels(Dir / "one.png"), Pixels(Dir / "pass" / FrameFile(1, "png")));
    // The list is exact, so a stray frames.json or staging folder would fail it. In sorted order
    // five-again.png precedes five.gif, as '-' sorts before '.'.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"five-again.png", "five.gif", "five.png", "one.png", "pass",
                                                   "passgifs", "six.gif"}));
}

TEST_F(RenderSelection, RefusesSelectionsAndOutputsItCannotWrite) {
    struct Case {
        std::string Arguments;
        int Status;
        std::string Problem;
    };
    // Status 1 is for frames that six.gif does not have, which takes reading the file; status 3 is
    // for options that are wrong whatever the file holds.
    const Case cases[] = {
        {"--frames 2,9 -o sel", 1, "six.gif: no frame 9 (it has 6)"},
        {"--frame=-7 -o -", 1, "six.gif: no frame -7 (it has 6)"},
        {"--frame 0 -o sel", 3, "bad value for --frame: 0"},
        {"--frame 1-2 -o sel", 3, "bad value for --frame: 1-2"},
        {"--frame 1,2 -o sel", 3, "bad value for --frame: 1,2"},
        {"--frames 2-x -o sel", 3, "bad value for --frames: 2-x"},
        {"--frames 1 --frame 1 -o sel", 3, "give --frames or --frame, not both"},
        {"-o -", 3, "standard output takes one frame: give --frame N"},
        {"--frames 1-2 -o -", 3, "standard output takes one frame, and --frames 1-2 selects 2"},
        {"--frame 1 -o - --export gifs", 3, "standard output takes one frame of one kind"},
        {"--frame 1 --export - --format png", 3, "--export - writes the frame's GIF, not a PNG"},
        {"--frame 1 -o sel --format gif", 3, "--format chooses what -o - writes"},
        {"--frame 1 -o - --format jpeg", 3, "bad value for --format: jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const ToolRun run = Render("six.gif " + c.Arguments);
        EXPECT_EQ(run.ExitCode, c.Status);
        EXPECT_EQ(run.Out, "");
        // rfind from position 0 matches only at the start, so the message must begin with the
        // program's name and the problem, while more text may follow.
        EXPECT_EQ(run.Err.rfind("quillmere-render: " + c.Problem, 0), 0u) << run.Err;
        // Only what SetUp made may be there: a refused run leaves no sel or gifs folder.
        EXPECT_EQ(Entries(), (std::vector<std::string>{"pass", "passgifs", "six.gif"}));
    }
}

}  // namespace
}  // namespace quillmere::testing
