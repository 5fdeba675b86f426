// Writes the demo's sample animations and picture, drawn in code, into one folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "samples/samples.h"

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitUnwritable = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "usage: quillmere-samples OUTDIR\n"
    "Draws the demo's samples and writes them into OUTDIR (made when missing), replacing files\n"
    "of the same names: leopard.gif, swan.gif, beetle.gif, banner.gif, blinker.gif, bouncer.gif\n"
    "and meadow.bmp.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]).starts_with("-")) {
        std::fputs(kUsage.data(), stderr);
        return kExitUsage;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "quillmere-samples: cannot make %s: %s\n", dir.c_str(), error.message().c_str());
        return kExitUnwritable;
    }
    for (const quillmere::samples::SampleFile& sample : quillmere::samples::SampleFiles()) {
        const std::vector<uint8_t> bytes = sample.Make();
        const std::filesystem::path path = dir / sample.FileName;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "quillmere-samples: cannot write %s\n", path.c_str());
            return kExitUnwritable;
        }
        std::printf("%s  %zu bytes\n", path.c_str(), bytes.size());
    }
    return kExitWritten;
}
