// SPDX-License-Identifier: MIT
// Writes the demo's sample animations and picture, drawn in code, into one folder.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "cli/command_line.h"
#include "samples/samples.h"

namespace {

// Runs once from top to bottom: it reads the command line, makes the output folder, then has each
// entry of the sample list draw its bytes in memory and writes them to a file. The first failure
// ends the run with its own exit status, and files written before it stay in the folder.
constexpr int kExitWritten = 0;
constexpr int kExitUnwritable = 1;
constexpr int kExitUsage = 2;

constexpr quillmere::tools::ToolSpec kTool{
    "quillmere-samples",
    "OUTDIR",
    "Draws the demo's samples and writes them into OUTDIR (made when missing), replacing files\n"
    "of the same names: leopard.gif, swan.gif, beetle.gif, banner.gif, blinker.gif, bouncer.gif\n"
    "and meadow.bmp.",
    {},
    "Exit status: 0 written, 1 OUTDIR or a file in it cannot be written, 2 the command line is\n"
    "wrong.",
    kExitUsage,
};

}  // namespace

int main(int argc, char** argv) {
    const quillmere::tools::CommandLine line = quillmere::tools::CommandLine::Read(kTool, argc, argv);
    // A set Exit means the run is already settled, so its status is returned before the operand is
    // read or the disk touched.
    if (line.Exit) return *line.Exit;
    const std::filesystem::path dir = line.Args.Operand();
    // With an error_code the call reports failure here instead of throwing; a folder that already
    // exists is no error.
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        return quillmere::tools::Failure(kTool, kExitUnwritable,
                                         "cannot make " + dir.string() + ": " + error.message());
    }
    for (const quillmere::samples::SampleFile& sample : quillmere::samples::SampleFiles()) {
        const std::vector<uint8_t> bytes = sample.Make();
        const std::filesystem::path path = dir / sample.FileName;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test flushes the buffer, so a disk that fills up on the last bytes
        // still shows in the stream state.
        out.close();
        if (!out) {
            return quillmere::tools::Failure(kTool, kExitUnwritable,
                                             "cannot write " + path.string() + ": " + std::strerror(errno));
        }
        std::printf("%s  %zu bytes\n", path.c_str(), bytes.size());
    }
    return kExitWritten;
}
