// SPDX-License-Identifier: MIT
// Finds the reference renderings of a corpus GIF: a suite's expected frames, ImageMagick's and
// Pillow's composited frames, each tied to the control frame it shows.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tools/gif_reading.h"
#include "tools/png_reader.h"

namespace quillmere::testing {

enum class ReferenceKind { Suite, ImageMagick, Pillow };
const char* to_string(ReferenceKind kind);

// Where one reference frame lies; its pixels are read on demand (some are very large).
struct ReferenceFrame {
    ReferenceKind Kind = ReferenceKind::Suite;
    std::string Path;
    int32_t RawWidth = 0;   // for raw RGBA files, which do not carry their size; 0 for PNG
    int32_t RawHeight = 0;
};

// nullopt when the file cannot be read.
std::optional<RgbaImage> LoadReference(const ReferenceFrame& frame);

struct FileReferences {
    // Keyed by the 1-based number of the control frame each reference frame shows.
    std::map<int32_t, ReferenceFrame> Suite;
    std::map<int32_t, ReferenceFrame> ImageMagick;
    std::map<int32_t, ReferenceFrame> Pillow;
    size_t SuiteFrameCount = 0;        // frames the suite lists (tied to control frames or not)
    bool SuiteExpectsNothing = false;  // the suite lists no frames for the file
    bool SuiteMergesImages = false;    // the suite shows several images as one frame
};

// gifPath is relative to corpusDir ("<source>/<name>.gif"). The reading groups a suite's merged
// images: images without a graphic control extension join the frame of the next image that has
// one (or of the last image), unless the suite says the file is to be animated image by image.
FileReferences FindReferences(const std::string& corpusDir, const std::string& gifPath,
                              const GifReading& reading);

}  // namespace quillmere::testing
