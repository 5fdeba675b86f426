// SPDX-License-Identifier: MIT
// Reads the corpus's GIF files into memory.
#include "support/corpus_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillmere::bench {
namespace {

// Walks the corpus folder and keeps each GIF's bytes with a clamped screen size taken from its
// header. Corpus holds the list in a function-local static, so the first call does the disk
// reading and later calls return the same vector.
int32_t PlacedSide(uint32_t side) { return int32_t(std::clamp<uint32_t>(side, 1, 2048)); }

std::vector<NamedGif> ReadCorpus(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<NamedGif> files;
    std::error_code error;
    // With the error code, a missing folder gives an empty list instead of an exception.
    if (!fs::is_directory(root, error)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (!entry.is_regular_file() || extension != ".gif") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        NamedGif file{entry.path().lexically_relative(root).string(), 1, 1,
                      std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
        // Bytes 6 to 9 hold the screen's width and height, low byte first. A shorter file stays
        // listed at 1 x 1.
        if (file.Gif.size() >= 10) {
            file.WidthPx = PlacedSide(uint32_t(file.Gif[6]) | uint32_t(file.Gif[7]) << 8);
            file.HeightPx = PlacedSide(uint32_t(file.Gif[8]) | uint32_t(file.Gif[9]) << 8);
        }
        files.push_back(std::move(file));
    }
    // Directory order is unspecified, so sorting keeps runs comparable.
    std::sort(files.begin(), files.end(), [](const NamedGif& a, const NamedGif& b) { return a.Name < b.Name; });
    return files;
}

}  // namespace

const std::vector<NamedGif>& Corpus() {
    static const std::vector<NamedGif> files = ReadCorpus(QM_CORPUS_DIR);
    return files;
}

}  // namespace quillmere::bench
