// SPDX-License-Identifier: MIT
// Runs the quillmere-render program on small GIFs built here and checks what it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/gif_builder.h"
#include "support/giflib_oracle.h"
#include "support/long_run_image.h"
#include "tools/png_reader.h"
#include "tools/tool_run.h"

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;

const RgbTable kColours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};  // 0 is transparent below

// Three 2x1 frames on a 4x2 screen: red at the left of row 0, green at the right of row 0, blue
// at the left of row 1; index 0 is transparent. Delays 100 ms, 0 (shown 50 ms) and 70 ms.
std::vector<uint8_t> ThreeFrames(uint16_t loops) {
    // The images are 2x1 strips placed at (0, 0), (2, 0) and (0, 1), which together span the 4x2
    // screen. Each holds one coloured pixel and one transparent one: "02" at (2, 0) leaves (2, 0)
    // open and makes (3, 0) green.
    GifBuilder gif(4, 2);
    gif.GlobalTable(kColours).Loop(loops);
    gif.Control({1, 10, 0}).Image({0, 0, 2, 1, Pixels({"10"})});
    gif.Control({1, 0, 0}).Image({2, 0, 2, 1, Pixels({"02"})});
    gif.Control({1, 7, 0}).Image({0, 1, 2, 1, Pixels({"30"})});
    return gif.Trailer().Bytes();
}

std::vector<uint8_t> OneFrame() {
    // Red and green above, transparent and blue below. The four pixels all differ, so a shift, a
    // mirroring or a wrong background shows in the result.
    GifBuilder gif(2, 2);
    gif.GlobalTable(kColours).Control({0, 0, 0}).Image({0, 0, 2, 2, Pixels({"12", "03"})});
    return gif.Trailer().Bytes();
}

// Runs the real program through RunTool and looks at the exit status, the messages and the files
// below Dir, the test's own folder.
class RenderCli : public ToolFolderTest {
protected:
    static ToolRun Render(const std::string& arguments) {
        return RunTool("quillmere-render", arguments);
    }
    // Runs the renderer in folder, below the test's own.
    ToolRun RenderIn(const fs::path& folder, const std::string& arguments,
                     const std::string& umask = "022") const {
        // The folder and the umask are set in the command line in front of the program, so they
        // hold for that run and the test process keeps its own. The trailing && starts the
        // renderer only when both steps worked.
        return RunTool("quillmere-render", arguments,
                       "cd " + Quoted(folder.string()) + " && umask " + umask + " &&");
    }
    // Every staging folder left anywhere below the test's folder.
    std::vector<fs::path> Leftovers() const {
        // The search goes through all levels because a staging folder may lie beside the target or
        // inside it, depending on how the target was named. An empty result means that nothing was
        // left.
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(Dir)) {
            if (entry.path().filename().string().find(".partial-") != std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    static std::string Slurp(const fs::path& path) {
        // A file that cannot be opened reads as an empty string, so a missing file shows up as a
        // failed comparison.
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Red, green and blue of pixel (x, y) as "RRGGBB".
    static std::string PixelHex(const RgbaImage& image, int32_t x, int32_t y) {
        // Four bytes a pixel, rows without padding: in an image 4 wide, (3, 0) starts at byte 12
        // and (0, 1) at byte 16. Nothing checks the range, so callers compare the image size
        // first. Alpha is left out of the text.
        const uint8_t* p = &image.Rgba[(size_t(y) * size_t(image.Width) + size_t(x)) * 4];
        char text[8];
        std::snprintf(text, sizeof text, "%02X%02X%02X", p[0], p[1], p[2]);
        return text;
    }
};

// An endless animation (loop count 0) and one with a count of 1 must give the same three frames,
// since the renderer writes a single pass in either case.
TEST_F(RenderCli, WritesOnePngPerFrameOfOnePassAndTheirDisplayTimes) {
    for (const uint16_t loops : {uint16_t{0}, uint16_t{1}}) {
        SCOPED_TRACE("loops " + std::to_string(loops));
        const fs::path gif = Write("three.gif", ThreeFrames(loops));
        // Each round has its own target, because the renderer refuses a folder that already holds
        // files.
        const fs::path out = Dir / ("out" + std::to_string(loops));
        const ToolRun run = Render("'" + gif.string() + "' --out '" + out.string() + "' --background 112233");
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        // The second frame states a delay of 0 and is listed with the 50 ms it is shown for; the
        // others are the file's hundredths times 10.
        EXPECT_EQ(Slurp(out / "frames.json"),
                  "[\n {\"Frame\": 1, \"DisplayMs\": 100},\n {\"Frame\": 2, \"DisplayMs\": 50},\n"
                  " {\"Frame\": 3, \"DisplayMs\": 70}\n]\n");
        EXPECT_FALSE(fs::exists(out / "frame-0004.png"));
        // The frames accumulate (disposal 1); areas no frame covered show the host's background,
        // red first as given.
        const std::vector<std::vector<std::string>> want = {
            {"FF0000", "112233", "112233", "112233", "112233", "112233", "112233", "112233"},
            {"FF0000", "112233", "112233", "00FF00", "112233", "112233", "112233", "112233"},
            {"FF0000", "112233", "112233", "00FF00", "0000FF", "112233", "112233", "112233"},
        };
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            char name[32];
            std::snprintf(name, sizeof name, "frame-%04d.png", frame);
            const auto image = ReadPngRgba((out / name).string());
            ASSERT_TRUE(image);
            ASSERT_EQ(image->Width, 4);
            ASSERT_EQ(image->Height, 2);
            // The wanted list runs row by row: entry 3 is pixel (3, 0), entry 4 is (0, 1).
            for (int32_t i = 0; i < 8; ++i)
                EXPECT_EQ(PixelHex(*image, i % 4, i / 4), want[frame - 1][i]) << i;
        }
    }
}

TEST_F(RenderCli, AppliesTheControlSettings) {
    const fs::path gif = Write("one.gif", OneFrame());
    struct Case {
        const char* Name;
        std::string Options;
        int32_t Width, Height;
        std::vector<std::string> Want;  // row by row
    };
    // 808080 is the background when no --background is given, and it shows through the transparent
    // pixel at the lower left. With --offset 1,0 the picture moves one pixel right: red lands on
    // (1, 0), the transparent pixel on (1, 1), and green and blue fall outside. For grey, 255 / 3
    // = 85 = 0x55, and its inversion is 0xAA.
    const Case cases[] = {
        {"plain", "", 2, 2, {"FF0000", "00FF00", "808080", "0000FF"}},
        {"solid background", "--solid 445566", 2, 2, {"FF0000", "00FF00", "445566", "0000FF"}},
        {"mirrored left to right", "--mirror 1", 2, 2, {"00FF00", "FF0000", "0000FF", "808080"}},
        {"offset", "--offset 1,0", 2, 2, {"808080", "FF0000", "808080", "808080"}},
        {"clipped to the size", "--stretch 0 --size 1x2", 1, 2, {"FF0000", "808080"}},
        {"actual size whatever the size", "--stretch 4 --size 5x3", 2, 2,
         {"FF0000", "00FF00", "808080", "0000FF"}},
        // Grey is the mean of the three bytes rounded down; inversion follows grey when both
        // are asked for. The background is the host's, never recoloured.
        {"grey tones", "--grey", 2, 2, {"555555", "555555", "808080", "555555"}},
        {"inverted", "--invert", 2, 2, {"00FFFF", "FF00FF", "808080", "FFFF00"}},
        {"grey, then inverted", "--grey --invert", 2, 2, {"AAAAAA", "AAAAAA", "808080", "AAAAAA"}},
        // Scaled copies are smoothed, so only the size is pinned down.
        {"stretched to fill", "--stretch 2 --size 6x3", 6, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path out = Dir / "out";
        // The cases share one target, which must be gone or empty before each run.
        fs::remove_all(out);
        const ToolRun run = Render("'" + gif.string() + "' --out '" + out.string() + "' " + c.Options);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        // A file with a single frame is listed with 0 ms, not with the 50 ms that a delay of 0
        // gets in an animation.
        EXPECT_EQ(Slurp(out / "frames.json"), "[\n {\"Frame\": 1, \"DisplayMs\": 0}\n]\n");
        const auto image = ReadPngRgba((out / "frame-0001.png").string());
        ASSERT_TRUE(image);
        ASSERT_EQ(image->Width, c.Width);
        ASSERT_EQ(image->Height, c.Height);
        // The loop runs over the wanted pixels, so an empty list checks the size alone. The case's
        // own width turns i into a position: with width 1, entry 1 is pixel (0, 1).
        for (size_t i = 0; i < c.Want.size(); ++i) {
            EXPECT_EQ(PixelHex(*image, int32_t(i) % c.Width, int32_t(i) / c.Width), c.Want[i]) << i;
        }
        EXPECT_FALSE(fs::exists(out / "frame-0002.png"));
    }
}

// Each displayed frame's export: the frame's own pixels at its own size, and the colours the
// control holds, recoloured ones included.
TEST_F(RenderCli, ExportsTheGifOfEveryDisplayedFrame) {
    const fs::path gif = Write("three.gif", ThreeFrames(0));
    struct Case {
        const char* Name;
        std::string Options;
        uint32_t Red;  // what index 1 exports as, 0xRRGGBB
    };
    const Case cases[] = {{"file colours", "", 0xFF0000}, {"grey tones", "--grey", 0x555555}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path gifs = Dir / "gifs";
        fs::remove_all(gifs);
        const ToolRun run = Render("'" + gif.string() + "' --export '" + gifs.string() + "' " + c.Options);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        // The frame's own indices, not the accumulated picture: the second export holds "02" and
        // nothing of the red from the first frame.
        const std::vector<std::vector<uint8_t>> want = {Pixels({"10"}), Pixels({"02"}), Pixels({"30"})};
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            char name[32];
            std::snprintf(name, sizeof name, "frame-%04d.gif", frame);
            std::ifstream in(gifs / name, std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            const auto images = DecodeWithGiflib(bytes);
            ASSERT_TRUE(images.has_value());
            ASSERT_EQ(images->size(), 1u);
            // The size of the frame, 2x1, and not that of the 4x2 screen.
            EXPECT_EQ(images->front().Width, 2);
            EXPECT_EQ(images->front().Height, 1);
            EXPECT_EQ(images->front().Indices, want[size_t(frame - 1)]);
            EXPECT_EQ(images->front().TransparentIndex, 0);
            ASSERT_GT(bytes.size(), 18u);
            // The colour table starts at byte 13, after 6 bytes of signature and 7 of screen
            // descriptor. With 3 bytes an entry, index 1 is at bytes 16 to 18, hence the size
            // check before it.
            EXPECT_EQ(uint32_t(bytes[16]) << 16 | uint32_t(bytes[17]) << 8 | bytes[18], c.Red);
        }
        EXPECT_FALSE(fs::exists(gifs / "frame-0004.gif"));
        EXPECT_FALSE(fs::exists(gifs / "frames.json")) << "display times go with the PNGs";
    }
}

TEST_F(RenderCli, FailsWithOneLineAndLeavesNothingBehind) {
    const fs::path gif = Write("one.gif", OneFrame());
    const fs::path png = Write("picture.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10});
    GifBuilder large(1000, 1000);  // a frame whose export, not its load, is over 2 MiB
    large.GlobalTable(kColours);
    AppendLongRunImage(large, 0, 0, 1000, 1000);
    const fs::path big = Write("big.gif", large.Trailer().Bytes());
    const fs::path occupied = Dir / "occupied";
    fs::create_directories(occupied);
    std::ofstream(occupied / "keep.txt") << "mine";
    struct Case {
        const char* Name;
        std::string Arguments;
        int Status;
        std::string Words;  // in the message: the system's reason or the control's
    };
    const std::string out = "'" + (Dir / "out").string() + "'";
    const Case cases[] = {
        {"missing file", "'" + (Dir / "none.gif").string() + "' --out " + out, 2,
         "none.gif: No such file or directory"},
        {"not a GIF", "'" + png.string() + "' --out " + out, 1,
         "not a GIF the control shows (no GIF signature)"},
        {"mirror out of range", "'" + gif.string() + "' --out " + out + " --mirror 4", 3,
         "bad value for --mirror: 4"},
        {"colour not six hex digits", "'" + gif.string() + "' --out " + out + " --background 12345", 3,
         "bad value for --background: 12345"},
        {"no output directory", "'" + gif.string() + "'", 3, "no output folder given"},
        {"over the memory budget", "'" + gif.string() + "' --out " + out + " --max-memory 0", 1,
         "not a GIF the control shows (over the memory budget)"},
        {"memory budget not a number", "'" + gif.string() + "' --out " + out + " --max-memory 1e3", 3,
         "bad value for --max-memory: 1e3"},
        {"one directory for both outputs", "'" + gif.string() + "' --out " + out + " --export " + out, 3,
         "--out and --export name the same folder"},
        {"export directory not empty",
         "'" + gif.string() + "' --out " + out + " --export '" + occupied.string() + "'", 2,
         "occupied: Directory not empty"},
        {"output directory not empty", "'" + gif.string() + "' --out '" + occupied.string() + "'", 2,
         "occupied: Directory not empty"},
        {"output directory below a missing one",
         "'" + gif.string() + "' --out '" + (Dir / "none" / "out").string() + "'", 2,
         "none: No such file or directory"},
        {"output directory a file", "'" + gif.string() + "' --out '" + (occupied / "keep.txt").string() + "'",
         2, "keep.txt: Not a directory"},
        {"export over the memory budget", Quoted(big.string()) + " --export " + out + " --size 8x8 --max-memory 2",
         2,
         "big.gif: drawing it at 8 x 8 px and exporting its frames take 2 MiB beside the 1 MiB of the load, over "
         "the memory budget of 2 MiB (give a larger --max-memory)\n"},
        // /proc is there but takes no new folder: the folder that could not be made is named.
        {"output directory in /proc", "'" + gif.string() + "' --out /proc/x", 2,
         "quillmere-render: cannot make a folder: /proc/.x.partial-XXXXXX: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ToolRun run = Render(c.Arguments);
        EXPECT_EQ(run.ExitCode, c.Status);
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), c.Status == 3 ? 2 : 1)
            << run.Err;
        EXPECT_NE(run.Err.find(c.Words), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(Dir / "out"));
        EXPECT_EQ(Slurp(occupied / "keep.txt"), "mine");
        for (const auto& entry : fs::directory_iterator(Dir)) {
            EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos)
                << entry.path();
        }
    }
}

// The output folder as a user names it: new or existing, with or without a trailing slash, or the
// current folder; a new folder gets the user's umask, an existing one keeps its own mode.
TEST_F(RenderCli, WritesIntoTheFolderAsTheUserNamesIt) {
    const fs::path gif = Write("one.gif", OneFrame());
    struct Case {
        const char* Name;
        const char* Existing;  // made (mode 0700) before the run; empty: none
        const char* RunIn;     // relative to the test's folder
        std::string Options;
        const char* Written;   // the folder that gets the frames, relative to the test's folder
        const char* Umask;
        fs::perms Mode;
    };
    // A new folder gets 0777 without the umask's bits: 022 gives 0755, 027 gives 0750 and 002
    // gives 0775. The existing folders are 0700, a mode that none of these umasks would produce,
    // so a folder replaced by a new one would be noticed.
    const Case cases[] = {
        {"new", "", ".", "--out out", "out", "022", fs::perms(0755)},
        {"new, trailing slash", "", ".", "--out out/", "out", "027", fs::perms(0750)},
        {"new below the current folder", "", ".", "--out ./a/../out//", "out", "002", fs::perms(0775)},
        {"existing empty, trailing slash", "e", ".", "--out e/", "e", "022", fs::perms(0700)},
        {"the current folder", "here", "here", "--out .", "here", "022", fs::perms(0700)},
        {"export into the current folder", "here", "here", "--export=./", "here", "022", fs::perms(0700)},
    };
    // The path ./a/../out// goes through this folder, so it has to exist for the system to follow
    // it.
    fs::create_directory(Dir / "a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // All three are removed in each round, because a folder filled by an earlier case would be
        // refused as not empty.
        for (const char* folder : {"out", "e", "here"}) fs::remove_all(Dir / folder);
        if (*c.Existing) {
            fs::create_directory(Dir / c.Existing);
            // The mode is set separately, since create_directory applies the umask of the test
            // process.
            fs::permissions(Dir / c.Existing, fs::perms(0700));
        }
        const ToolRun run = RenderIn(Dir / c.RunIn, Quoted(gif.string()) + " " + c.Options, c.Umask);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        // The case asks for one kind of output, so the option's name tells which file to look for.
        const bool pngs = c.Options.find("--out") != std::string::npos;
        EXPECT_TRUE(fs::exists(Dir / c.Written / (pngs ? "frame-0001.png" : "frame-0001.gif")));
        EXPECT_EQ(fs::status(Dir / c.Written).permissions(), c.Mode);
        EXPECT_EQ(Leftovers(), std::vector<fs::path>{});
    }
    // The current folder must be empty too, like any other.
    std::ofstream(Dir / "here" / "keep.txt") << "mine";
    // The folder "here" is still there from the last case above. The message names the target as
    // the user typed it, a single dot.
    const ToolRun full = RenderIn(Dir / "here", Quoted(gif.string()) + " --out .");
    EXPECT_EQ(full.ExitCode, 2);
    EXPECT_EQ(full.Err, "quillmere-render: .: Directory not empty\n");
    // "out" and "./out/" are spelled differently but name one folder, which counts as a wrong
    // command line.
    EXPECT_EQ(RenderIn(Dir, Quoted(gif.string()) + " --out out --export ./out/").ExitCode, 3);
}

// Many frames drawn large, so that a run is still writing when a test stops it.
std::vector<uint8_t> ManyFrames() {
    GifBuilder many(8, 8);
    many.GlobalTable(kColours);
    for (int frame = 0; frame < 200; ++frame) {
        std::vector<uint8_t> pixels(64);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7 + size_t(frame)) % 4);
        many.Control({1, 1, std::nullopt}).Image({0, 0, 8, 8, pixels});
    }
    return many.Trailer().Bytes();
}

// A render of a long run that is under way: started with every signal at its default, and
// writing its first frame into a staging folder.
class RenderUnderWay : public RenderCli {
protected:
    void SetUp() override {
        RenderCli::SetUp();
        Gif = Write("many.gif", ManyFrames());
        // SIGQUIT would leave a core file.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    }

    pid_t Start(const fs::path& out) const {
        const std::string program = (fs::path(QM_TOOLS_DIR) / "quillmere-render").string();
        std::vector<std::string> arguments = {program,  Gif.string(), "--out",     out.string(),
                                              "--size", "1200x1200",  "--stretch", "2"};
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Whatever this test inherited, the child starts with the signals at their defaults.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attributes, &all);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t child = 0;
        const int started = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        EXPECT_EQ(started, 0);
        return started == 0 ? child : -1;
    }

    // The staging folder, other than except, that holds a first frame, once one does; empty
    // after a long wait.
    fs::path WaitForStagedFrame(const fs::path& except = {}) const {
        for (int wait = 0; wait < 20000; ++wait) {
            for (const fs::path& staging : Leftovers()) {
                if (staging != except && fs::exists(staging / "frame-0001.png")) return staging;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    }

    // Stops the child with the signal and gives the signal that ended it (0 when it exited).
    static int StopWith(pid_t child, int signal) {
        ::kill(child, signal);
        int status = 0;
        if (::waitpid(child, &status, 0) != child) return -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    fs::path Gif;
};

// Stopped by a signal while it writes, the renderer removes its staging folder and ends by the
// signal, as a program that does not catch it would (the shell shows 128 + the signal's number).
// The staging folder lies beside the target, never inside it, whether the target existed or not.
TEST_F(RenderUnderWay, RemovesItsStagingFolderWhenStopped) {
    const struct {
        const char* Name;
        int Signal;
    } signals[] = {{"SIGTERM", SIGTERM}, {"Ctrl-C", SIGINT},   {"SIGHUP", SIGHUP},
                   {"SIGQUIT", SIGQUIT}, {"SIGPIPE", SIGPIPE}, {"SIGUSR1", SIGUSR1}};
    for (const auto& s : signals) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(s.Name) + (existing ? ", existing empty folder" : ", new folder"));
            const fs::path out = Dir / "out";
            fs::remove_all(out);
            if (existing) fs::create_directory(out);
            const pid_t child = Start(out);
            ASSERT_GT(child, 0);
            const fs::path staging = WaitForStagedFrame();
            EXPECT_EQ(staging.parent_path(), Dir) << staging;
            EXPECT_EQ(StopWith(child, s.Signal), s.Signal);
            EXPECT_EQ(Leftovers(), std::vector<fs::path>{});
            EXPECT_EQ(fs::exists(out), existing);
            EXPECT_TRUE(!existing || fs::is_empty(out));
        }
    }
}

// SIGKILL cannot be caught: the killed run's staging folder stays, beside the target, and the
// next run for that target removes it. A run that is still going keeps its folder while another
// run for the same target starts and succeeds.
TEST_F(RenderUnderWay, ARunAfterAKilledRunSucceeds) {
    const fs::path one = Write("one.gif", OneFrame());
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing empty folder" : "new folder");
        const fs::path out = Dir / "out";
        fs::remove_all(out);
        if (existing) fs::create_directory(out);
        const pid_t killed = Start(out);
        ASSERT_GT(killed, 0);
        const fs::path killedStaging = WaitForStagedFrame();
        ASSERT_FALSE(killedStaging.empty());
        EXPECT_EQ(StopWith(killed, SIGKILL), SIGKILL);
        EXPECT_EQ(Leftovers(), std::vector<fs::path>{killedStaging});
        EXPECT_TRUE(!existing || fs::is_empty(out));

        const pid_t live = Start(out);
        ASSERT_GT(live, 0);
        const fs::path liveStaging = WaitForStagedFrame(killedStaging);
        ASSERT_FALSE(liveStaging.empty());
        EXPECT_EQ(Leftovers(), std::vector<fs::path>{liveStaging});

        const ToolRun after = Render(Quoted(one.string()) + " --out " + Quoted(out.string()));
        EXPECT_EQ(after.ExitCode, 0) << after.Err;
        EXPECT_EQ(after.Err, "");
        EXPECT_TRUE(fs::exists(out / "frame-0001.png"));
        EXPECT_EQ(Leftovers(), std::vector<fs::path>{liveStaging});
        EXPECT_EQ(StopWith(live, SIGTERM), SIGTERM);
        EXPECT_EQ(Leftovers(), std::vector<fs::path>{});
    }
}

}  // namespace
}  // namespace quillmere::testing
