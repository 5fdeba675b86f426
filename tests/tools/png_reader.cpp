// SPDX-License-Identifier: MIT
// Reads PNG files of any colour type as 8-bit RGBA with libpng, for comparisons in tests.
#include "tools/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace quillmere::testing {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng reports errors by longjmp; everything this function owns is declared before setjmp and
// released after it returns either way.
bool ReadInto(std::FILE* file, RgbaImage& image, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_byte colourType = png_get_color_type(png, info);
    png_set_expand(png);  // palette to RGB, low grey depths to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.Width = static_cast<int32_t>(png_get_image_width(png, info));
    image.Height = static_cast<int32_t>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != size_t(image.Width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image.Rgba.resize(size_t(image.Width) * size_t(image.Height) * 4);
    rows.resize(size_t(image.Height));
    for (int32_t y = 0; y < image.Height; ++y) {
        rows[size_t(y)] = image.Rgba.data() + size_t(y) * size_t(image.Width) * 4;
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::optional<RgbaImage> ReadPngRgba(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    RgbaImage image;
    std::vector<png_bytep> rows;
    if (!ReadInto(file.get(), image, rows)) return std::nullopt;
    return image;
}

}  // namespace quillmere::testing
