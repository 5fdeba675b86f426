// SPDX-License-Identifier: MIT
// Small files that declare huge images: each ends loaded or refused, and the tools' peak memory
// stays within what the control's memory budget accounted for the load, plus a small constant.
// A child's peak RSS includes what its parent held when it was started, so this program holds
// little: the accounted figure comes from the info tool too.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "control/memory_budget.h"
#include "support/gif_builder.h"
#include "support/long_run_image.h"
#include "support/sanitizer.h"

extern char** environ;

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;

// A hung or runaway child is stopped after this long; a load or refusal takes well under it.
constexpr auto kDeadline = std::chrono::seconds(30);
// What a tool holds besides the control's load: code, heap arenas, the output and PNG buffers.
constexpr uint64_t kToolConstantBytes = 48 * control::kMebibyte;

struct HugeFile {
    const char* Name;
    std::vector<uint8_t> Bytes;
};

std::vector<HugeFile> HugeFiles() {
    std::vector<HugeFile> files;
    {
        GifBuilder b(1, 1);  // two 1x1 frames whose extents make a 16384x16384 screen
        b.GlobalTable({0x000000, 0xFFFFFF});
        b.Control({1, 10, uint8_t{0}}).Image({0, 0, 1, 1, {1}});
        b.Control({1, 10, uint8_t{0}}).Image({16383, 16383, 1, 1, {1}});
        files.push_back({"two-pixels-on-16384", b.Trailer().Bytes()});
    }
    const auto longRuns = [](uint16_t side, int frames) {
        GifBuilder b(side, side);
        b.GlobalTable({0x000000, 0xFFFFFF});
        for (int i = 0; i < frames; ++i) {
            b.Control({1, 10, std::nullopt});
            AppendLongRunImage(b, 0, 0, side, side);
        }
        return b.Trailer().Bytes();
    };
    files.push_back({"one-32000", longRuns(32000, 1)});
    files.push_back({"one-16384", longRuns(16384, 1)});
    files.push_back({"sixty-4000", longRuns(4000, 60)});
    return files;
}

struct ChildRun {
    bool Finished = false;
    int ExitCode = -1;
    uint64_t PeakRssBytes = 0;
    double Seconds = 0;
};

// Runs the program with the arguments and reads its peak RSS; its output goes to outPath.
ChildRun RunMeasured(const std::string& program, std::vector<std::string> arguments,
                     const std::string& outPath = "/dev/null") {
    const std::string path = (fs::path(QM_TOOLS_DIR) / program).string();
    arguments.insert(arguments.begin(), path);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // fork, not posix_spawn: a vforked child runs on this process's memory until it execs, and
    // the kernel carries that memory's high-water mark into the child's peak, so every child
    // would report at least this test process's own peak. A forked child starts from a copy
    // whose mark is what this process holds now, which this program keeps small.
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int devNull = open("/dev/null", O_WRONLY);
        if (out >= 0) dup2(out, 1);
        if (devNull >= 0) dup2(devNull, 2);
        execve(path.c_str(), argv.data(), environ);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() - start > kDeadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.Finished = true;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.PeakRssBytes = uint64_t(usage.ru_maxrss) * 1024;
    return run;
}

// What the control accounts for the file under the budget, as the info tool reports it; 0 when
// it refuses the file.
uint64_t Accounted(const fs::path& gif, uint64_t mebibytes, const fs::path& json) {
    RunMeasured("quillmere-info", {"--json", "--max-memory", std::to_string(mebibytes), gif.string()},
                json.string());
    std::ifstream in(json);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string key = "\"MemoryBytes\": ";
    const size_t at = text.find(key);
    return at == std::string::npos ? 0 : std::stoull(text.substr(at + key.size()));
}

TEST(PeakMemory, HugeDeclarationsLoadOrAreRefusedWithinWhatTheBudgetAccounted) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory makes peak RSS meaningless";
    const fs::path dir = fs::path(::testing::TempDir()) / ("peak_memory_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The default budget, and one large enough for every file. The renderer mirrors the frames
    // too, which must flip them in place rather than through a copy.
    for (const uint64_t mebibytes : {uint64_t{512}, uint64_t{1024}}) {
        const uint64_t budget = mebibytes * control::kMebibyte;
        for (const HugeFile& file : HugeFiles()) {
            SCOPED_TRACE(std::string(file.Name) + " under " + std::to_string(mebibytes) + " MiB");
            ASSERT_LT(file.Bytes.size(), size_t{1} << 20) << "a small file";
            const fs::path gif = dir / (std::string(file.Name) + ".gif");
            std::ofstream(gif, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.Bytes.data()), std::streamsize(file.Bytes.size()));
            const uint64_t accounted = Accounted(gif, mebibytes, dir / "info.json");
            EXPECT_LE(accounted, budget);
            const fs::path out = dir / "out";
            fs::remove_all(out);
            const struct {
                const char* program;
                std::vector<std::string> arguments;
            } runs[] = {
                {"quillmere-info", {"--max-memory", std::to_string(mebibytes), gif.string()}},
                {"quillmere-render",
                 {gif.string(), "--out", out.string(), "--size", "64x64", "--mirror", "3",
                  "--max-memory", std::to_string(mebibytes)}},
            };
            for (const auto& r : runs) {
                SCOPED_TRACE(r.program);
                const ChildRun run = RunMeasured(r.program, r.arguments);
                ASSERT_TRUE(run.Finished) << "still running after " << kDeadline.count() << " s";
                EXPECT_EQ(run.ExitCode, accounted != 0 ? 0 : 1);
                EXPECT_LE(run.PeakRssBytes, accounted + accounted / 10 + kToolConstantBytes)
                    << "accounted " << accounted;
                std::printf("  %-20s %5llu MiB budget  %-16s exit %d  %6.2f s  peak %7.1f MiB  "
                            "accounted %7.1f MiB\n",
                            file.Name, static_cast<unsigned long long>(mebibytes), r.program,
                            run.ExitCode, run.Seconds, double(run.PeakRssBytes) / control::kMebibyte,
                            double(accounted) / control::kMebibyte);
            }
            fs::remove_all(out);
        }
    }
    fs::remove_all(dir);
}

// The renderer's export of each frame holds the frame's GIF beside the load: under a budget with
// room for both it writes them, under one without it refuses before it draws anything, and its
// peak stays within the budget either way.
TEST(PeakMemory, ExportStaysWithinTheBudget) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory makes peak RSS meaningless";
    const fs::path dir = fs::path(::testing::TempDir()) / ("peak_export_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    GifBuilder b(16384, 16384);  // one 256 MiB frame
    b.GlobalTable({0x000000, 0xFFFFFF});
    AppendLongRunImage(b, 0, 0, 16384, 16384);
    const std::vector<uint8_t> bytes = b.Trailer().Bytes();
    const fs::path gif = dir / "one-16384.gif";
    std::ofstream(gif, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const struct {
        uint64_t Mebibytes;
        int ExitCode;  // 0 written, 2 over the budget
    } cases[] = {{300, 2}, {512, 2}, {1024, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Mebibytes) + " MiB");
        const fs::path out = dir / "gifs";
        fs::remove_all(out);
        const ChildRun run =
            RunMeasured("quillmere-render", {gif.string(), "--export", out.string(), "--size", "64x64",
                                             "--max-memory", std::to_string(c.Mebibytes)});
        ASSERT_TRUE(run.Finished) << "still running after " << kDeadline.count() << " s";
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_EQ(fs::exists(out / "frame-0001.gif"), c.ExitCode == 0);
        EXPECT_LE(run.PeakRssBytes, c.Mebibytes * control::kMebibyte + kToolConstantBytes);
        std::printf("  export one-16384 %5llu MiB budget  exit %d  %6.2f s  peak %7.1f MiB\n",
                    static_cast<unsigned long long>(c.Mebibytes), run.ExitCode, run.Seconds,
                    double(run.PeakRssBytes) / control::kMebibyte);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quillmere::testing
