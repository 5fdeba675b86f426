// SPDX-License-Identifier: MIT
// Writes 8-bit RGB images as PNG files (or onto a stream) with libpng, and bytes onto a stream.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace quillmere::tools {

// rgb: heightPx rows of widthPx pixels, three bytes each (red first), top row first. Both write
// the whole PNG or return false; a partly written file is then left for the caller to remove.
namespace png_detail {
inline bool Usable(std::span<const uint8_t> rgb, int32_t widthPx, int32_t heightPx) {
    return widthPx > 0 && heightPx > 0 && rgb.size() == static_cast<size_t>(widthPx) * static_cast<size_t>(heightPx) * 3;
}
inline png_image RgbImage(int32_t widthPx, int32_t heightPx) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(widthPx);
    image.height = static_cast<png_uint_32>(heightPx);
    image.format = PNG_FORMAT_RGB;
    return image;
}
}  // namespace png_detail

inline bool WritePngRgb(const std::string& path, std::span<const uint8_t> rgb, int32_t widthPx,
                        int32_t heightPx) {
    if (!png_detail::Usable(rgb, widthPx, heightPx)) return false;
    png_image image = png_detail::RgbImage(widthPx, heightPx);
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), widthPx * 3, nullptr) != 0;
    png_image_free(&image);
    return written;
}

// The same onto an open stream (standard output), flushed.
inline bool WritePngRgb(std::FILE* stream, std::span<const uint8_t> rgb, int32_t widthPx, int32_t heightPx) {
    if (!png_detail::Usable(rgb, widthPx, heightPx)) return false;
    png_image image = png_detail::RgbImage(widthPx, heightPx);
    const bool written = png_image_write_to_stdio(&image, stream, 0, rgb.data(), widthPx * 3, nullptr) != 0;
    png_image_free(&image);
    return written && std::fflush(stream) == 0;
}

// Bytes onto an open stream, flushed.
inline bool WriteStream(std::FILE* stream, std::span<const uint8_t> bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0;
}

}  // namespace quillmere::tools
