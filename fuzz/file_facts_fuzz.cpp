// SPDX-License-Identifier: MIT
// Reads the facts quillmere-info reports beyond the parse (each image's flags and data size, the
// extensions between images) from arbitrary bytes, and checks that they agree with the parse and
// that every view they hold lies inside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "cli/file_facts.h"
#include "movie/gif_parser.h"

namespace {

constexpr uint64_t kBudget = uint64_t{512} << 20;

bool Inside(std::span<const uint8_t> view, std::span<const uint8_t> bytes) {
    return view.empty() || (view.data() >= bytes.data() && view.data() + view.size() <= bytes.data() + bytes.size());
}

void CheckExtensions(const std::vector<quillmere::tools::ExtensionFact>& extensions, std::span<const uint8_t> bytes) {
    for (const auto& extension : extensions) {
        uint64_t total = 0;
        for (const auto block : extension.SubBlocks) {
            if (!Inside(block, bytes) || block.size() > 255) std::abort();
            total += block.size();
        }
        if (extension.DataBytes() > total || extension.Data().size() != extension.DataBytes()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const quillmere::movie::ParsedGif parsed = quillmere::movie::ParseGif(bytes, kBudget);
    const quillmere::tools::FileFacts facts = quillmere::tools::ReadFileFacts(bytes, parsed);
    if (facts.Images.size() != parsed.Frames.size()) std::abort();
    for (const auto& image : facts.Images) {
        if (image.DataBytes > size) std::abort();
        CheckExtensions(image.Extensions, bytes);
    }
    CheckExtensions(facts.AfterLastImage, bytes);
    return 0;
}
