// SPDX-License-Identifier: MIT
// What the parse value leaves out but people inspecting a GIF ask for: each image's interlace
// flag, whether it has its own colour table, the size of its compressed data, the extensions
// before it (comments, application extensions, unknown ones), and whether the file carries a
// loop count at all. Read from the places the parse found, never outside the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "movie/parsed_gif.h"

namespace quillmere::tools {

struct ExtensionFact {
    uint8_t Label = 0;  // 0xFE comment, 0xFF application, 0x01 plain text, anything else unknown
    // The data sub-blocks in order (for an application extension the first is its identifier),
    // each cut where the file ends; views into the bytes read.
    std::vector<std::span<const uint8_t>> SubBlocks;
    uint64_t DataBytes() const;
    // The sub-blocks' bytes one after the other (from the second for an application extension).
    std::vector<uint8_t> Data() const;
    // An application extension's identifier and authentication code, e.g. "NETSCAPE2.0".
    std::string_view ApplicationName() const;
};

struct ImageFacts {
    bool Interlaced = false;
    bool LocalColorTable = false;
    uint64_t DataBytes = 0;  // the LZW data in its sub-blocks, without the length bytes
    std::vector<ExtensionFact> Extensions;  // between the image before it and this one
};

struct FileFacts {
    std::vector<ImageFacts> Images;             // image k at index k - 1
    std::vector<ExtensionFact> AfterLastImage;  // extensions before the trailer
};

// bytes are the file the parse walked; its data blocks give where each image lies.
FileFacts ReadFileFacts(std::span<const uint8_t> bytes, const movie::ParsedGif& parsed);

}  // namespace quillmere::tools
