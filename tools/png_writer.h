// Writes 8-bit RGB images as PNG files with libpng.
#pragma once

#include <png.h>

#include <cstdint>
#include <span>
#include <string>

namespace quillmere::tools {

// rgb: heightPx rows of widthPx pixels, three bytes each (red first), top row first. Returns
// false when the file cannot be written; a partly written file is then left for the caller to
// remove.
inline bool WritePngRgb(const std::string& path, std::span<const uint8_t> rgb, int32_t widthPx,
                        int32_t heightPx) {
    if (widthPx <= 0 || heightPx <= 0) return false;
    if (rgb.size() != static_cast<size_t>(widthPx) * static_cast<size_t>(heightPx) * 3) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(widthPx);
    image.height = static_cast<png_uint_32>(heightPx);
    image.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(),
                                                 widthPx * 3, nullptr) != 0;
    png_image_free(&image);
    return written;
}

}  // namespace quillmere::tools
