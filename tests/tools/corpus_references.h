// Finds the reference renderings of a corpus GIF: a suite's expected frames, ImageMagick's and
// Pillow's composited frames, each tied to the control frame it shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tools/gif_reading.h"
#include "tools/png_reader.h"

namespace quillmere::testing {

enum class ReferenceKind { Suite, ImageMagick, Pillow };
const char* to_string(ReferenceKind kind);

struct ReferenceFrame {
    ReferenceKind Kind = ReferenceKind::Suite;
    std::string Path;
    RgbaImage Image;
};

struct FileReferences {
    // Keyed by the 1-based number of the control frame each reference frame shows.
    std::map<int32_t, ReferenceFrame> Suite;
    std::map<int32_t, ReferenceFrame> ImageMagick;
    std::map<int32_t, ReferenceFrame> Pillow;
    bool SuiteExpectsNothing = false;  // the suite lists no frames for the file
    bool SuiteMergesImages = false;    // the suite shows several images as one frame
    bool Unreadable = false;           // a reference file exists but could not be read
};

// gifPath is relative to corpusDir ("<source>/<name>.gif"). The reading groups a suite's merged
// images: an image without a graphic control extension joins the frame before it, unless the
// suite says the file is to be animated image by image.
FileReferences FindReferences(const std::string& corpusDir, const std::string& gifPath,
                              const GifReading& reading);

}  // namespace quillmere::testing
