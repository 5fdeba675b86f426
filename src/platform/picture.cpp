// SPDX-License-Identifier: MIT
// The picture loader: checks a GIF stream's head, keeps its bytes and renders its first image.
#include "platform/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

#include "bytes/byte_reader.h"
#include "gif/color_table.h"
#include "gif/descriptors.h"
#include "gif/gif_format.h"
#include "gif/lzw_decoder.h"
#include "gif/sub_blocks.h"
#include "platform/gdi.h"

namespace quillmere::platform {
namespace {

constexpr int64_t kHimetricPerInch = 2540;
constexpr int64_t kPixelsPerInch = 96;

// value * numerator / denominator, rounded half away from zero, clamped to int32.
int32_t ScaleRounded(int32_t value, int64_t numerator, int64_t denominator) {
    const int64_t magnitude =
        (std::abs(int64_t{value}) * numerator + denominator / 2) / denominator;
    const int64_t scaled = value < 0 ? -magnitude : magnitude;
    return static_cast<int32_t>(std::clamp<int64_t>(scaled, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Maps a logical-screen pixel coordinate of the source range [s0, s1] onto the destination
// range [d0, d0 + dExtent]; a reversed source range mirrors.
int32_t MapCoordinate(int32_t s, int32_t s0, int32_t s1, int32_t d0, int32_t dExtent) {
    const double t = static_cast<double>(s - s0) / static_cast<double>(s1 - s0);
    return d0 + static_cast<int32_t>(std::lround(t * dExtent));
}

// A temporary 8-bit DIB with the picture's palette, selected into its own memory context.
class IndexSurface {
public:
    IndexSurface(int32_t width, int32_t height, const uint32_t* palette, uint32_t paletteSize) {
        BITMAPINFO info;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = 8;
        info.bmiHeader.biClrUsed = 256;
        std::copy(palette, palette + paletteSize, info.bmiColors);
        const HDC screen = GetDC(HWND{});
        Dc_ = CreateCompatibleDC(screen);
        void* bits = nullptr;
        if (Dc_) Bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, HandleValue{}, 0);
        ReleaseDC(HWND{}, screen);
        if (Bitmap_) Old_ = SelectObject(Dc_, Bitmap_);
    }
    ~IndexSurface() {
        if (Old_) SelectObject(Dc_, Old_);
        if (Bitmap_) DeleteObject(Bitmap_);
        if (Dc_) DeleteDC(Dc_);
    }
    IndexSurface(const IndexSurface&) = delete;
    IndexSurface& operator=(const IndexSurface&) = delete;

    bool Valid() const { return static_cast<bool>(Old_); }
    HDC Dc() const { return Dc_; }

private:
    HDC Dc_;
    HBITMAP Bitmap_;
    HGDIOBJ Old_;
};

// Decoding target over the rows of an 8-bit bottom-up DIB, for the image placed at (x, y).
gif::IndexTarget DibTarget(const SelectedDib& dib, int32_t x, int32_t y, int32_t width, int32_t height) {
    uint8_t* top = dib.Bits + static_cast<ptrdiff_t>(dib.Height - 1 - y) * dib.StrideBytes + x;
    return {top, -static_cast<ptrdiff_t>(dib.StrideBytes), width, height};
}

}  // namespace

int32_t PixelsToHimetric(int32_t pixels) {
    return ScaleRounded(pixels, kHimetricPerInch, kPixelsPerInch);
}

int32_t HimetricToPixels(int32_t himetric) {
    return ScaleRounded(himetric, kPixelsPerInch, kHimetricPerInch);
}

// The stream's head (signature, screen descriptor, global table), then extensions up to the
// first image descriptor and its local table.
std::unique_ptr<Picture> Picture::FromGifBytes(std::vector<uint8_t> bytes) {
    bytes::ByteReader reader(bytes);
    if (!gif::IsGifSignature(bytes) || !reader.Skip(gif::kSignatureLength)) return nullptr;
    const auto screen = gif::ReadScreenDescriptor(reader);
    if (!screen) return nullptr;
    std::array<uint32_t, gif::kMaxColorTableEntries> palette{};
    const uint32_t globalEntries = screen->GlobalTableEntries();
    if (!gif::ReadColorTable(reader, std::span(palette).first(globalEntries))) return nullptr;

    for (;;) {
        const std::optional<uint8_t> introducer = reader.ReadU8();
        if (!introducer) return nullptr;
        if (*introducer == gif::kImageSeparator) break;
        // A trailer or anything unknown before the first image: no picture.
        if (*introducer != gif::kExtensionIntroducer || !reader.ReadU8() || !gif::SkipSubBlocks(reader)) {
            return nullptr;
        }
    }
    const auto image = gif::ReadImageDescriptor(reader);
    if (!image) return nullptr;
    const uint32_t localEntries = image->LocalTableEntries();
    if (!gif::ReadColorTable(reader, std::span(palette).first(localEntries))) return nullptr;
    if (localEntries == 0 && globalEntries == 0) return nullptr;

    std::unique_ptr<Picture> picture;
    try {
        picture.reset(new Picture());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    picture->WidthPx_ = screen->Width;
    picture->HeightPx_ = screen->Height;
    picture->DataOffset_ = static_cast<size_t>(reader.Position());
    picture->ImageLeft_ = image->Left;
    picture->ImageTop_ = image->Top;
    picture->ImageWidth_ = image->Width;
    picture->ImageHeight_ = image->Height;
    picture->Interlaced_ = image->Interlaced();
    picture->PaletteSize_ = localEntries != 0 ? localEntries : globalEntries;
    std::copy_n(palette.begin(), picture->PaletteSize_, picture->Palette_);
    picture->Bytes_ = std::move(bytes);
    return picture;
}

int32_t Picture::Width() const {
    return PixelsToHimetric(WidthPx_);
}

int32_t Picture::Height() const {
    return PixelsToHimetric(HeightPx_);
}

bool Picture::Render(HDC dc, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xSrc,
                     int32_t ySrc, int32_t cxSrc, int32_t cySrc, const RECT* bounds) const {
    (void)bounds;  // only metafile targets use it
    // The source rectangle in logical-screen pixels; himetric y runs up from the bottom edge.
    const int32_t sx0 = HimetricToPixels(xSrc);
    const int32_t sx1 = HimetricToPixels(xSrc + cxSrc);
    const int32_t sy0 = HeightPx_ - HimetricToPixels(ySrc);
    const int32_t sy1 = HeightPx_ - HimetricToPixels(ySrc + cySrc);
    if (cx == 0 || cy == 0 || sx0 == sx1 || sy0 == sy1) return false;

    // The part of the image on the logical screen and inside the source rectangle.
    const int32_t left = std::max(ImageLeft_, std::min(sx0, sx1));
    const int32_t right = std::min({ImageLeft_ + ImageWidth_, WidthPx_, std::max(sx0, sx1)});
    const int32_t top = std::max(ImageTop_, std::min(sy0, sy1));
    const int32_t bottom = std::min({ImageTop_ + ImageHeight_, HeightPx_, std::max(sy0, sy1)});
    if (left >= right || top >= bottom) return false;
    const std::span<const uint8_t> data = std::span(Bytes_).subspan(DataOffset_);

    // Indices go straight into an 8-bit destination whose colour table is our palette, when the
    // whole picture is drawn upright and unscaled and the image lies wholly inside the DIB.
    SelectedDib dib;
    const bool whole = sx0 == 0 && sx1 == WidthPx_ && sy0 == 0 && sy1 == HeightPx_ &&
                       cx == WidthPx_ && cy == HeightPx_;
    if (whole && GetSelectedDib(dc, &dib) && dib.BitCount == 8 && dib.ColorCount >= PaletteSize_ &&
        std::equal(Palette_, Palette_ + PaletteSize_, dib.ColorTable)) {
        const int64_t imageX = int64_t{x} + ImageLeft_;
        const int64_t imageY = int64_t{y} + ImageTop_;
        const bool inside =
            left == ImageLeft_ && top == ImageTop_ && right == ImageLeft_ + ImageWidth_ &&
            bottom == ImageTop_ + ImageHeight_ && imageX >= 0 && imageY >= 0 &&
            imageX + ImageWidth_ <= dib.Width && imageY + ImageHeight_ <= dib.Height;
        // An image that fills the DIB exactly (the frame strip of a one-frame load) decodes in
        // the DIB's own memory, so a huge frame costs no second buffer of its size.
        if (inside && imageX == 0 && imageY == 0 && ImageWidth_ == dib.Width && ImageHeight_ == dib.Height) {
            const gif::GifDecodeResult result = gif::DecodeGifImageInPlace(data, Interlaced_, dib.Bits, ImageWidth_,
                                                                 ImageHeight_, dib.StrideBytes);
            return result.PixelsWritten > 0 || result.Error == gif::GifDecodeError::None;
        }
        if (inside) {
            return RenderIndices(DibTarget(dib, x, y, static_cast<int32_t>(imageX + ImageWidth_ - x),
                                           static_cast<int32_t>(imageY + ImageHeight_ - y)));
        }
    }

    // Otherwise decode into a surface of our own with our palette and copy it through colours,
    // which maps each onto the nearest entry of an indexed destination.
    IndexSurface surface(ImageWidth_, ImageHeight_, Palette_, PaletteSize_);
    SelectedDib own;
    if (!surface.Valid() || !GetSelectedDib(surface.Dc(), &own)) return false;
    const gif::GifDecodeResult result =
        gif::DecodeGifImageData(data, Interlaced_, DibTarget(own, 0, 0, ImageWidth_, ImageHeight_));
    if (result.PixelsWritten == 0 && result.Error != gif::GifDecodeError::None) return false;
    const int32_t dx0 = MapCoordinate(left, sx0, sx1, x, cx);
    const int32_t dx1 = MapCoordinate(right, sx0, sx1, x, cx);
    const int32_t dy0 = MapCoordinate(top, sy0, sy1, y, cy);
    const int32_t dy1 = MapCoordinate(bottom, sy0, sy1, y, cy);
    // A mirrored axis maps onto the half-open range from d1 to d0; the drawing layer's reversed
    // rectangle runs back from its first pixel, d0 - 1.
    const auto first = [](int32_t d0, int32_t d1) { return d1 < d0 ? d0 - 1 : d0; };
    return StretchBlt(dc, first(dx0, dx1), first(dy0, dy1), dx1 - dx0, dy1 - dy0, surface.Dc(),
                      left - ImageLeft_, top - ImageTop_, right - left, bottom - top, SRCCOPY);
}

bool Picture::RenderIndices(const gif::IndexTarget& target) const {
    if (ImageLeft_ < 0 || ImageTop_ < 0 || int64_t{ImageLeft_} + ImageWidth_ > target.Width ||
        int64_t{ImageTop_} + ImageHeight_ > target.Height) {
        return false;
    }
    const gif::IndexTarget image{target.Base + static_cast<ptrdiff_t>(ImageTop_) * target.StrideBytes + ImageLeft_,
                            target.StrideBytes, ImageWidth_, ImageHeight_};
    const gif::GifDecodeResult result =
        gif::DecodeGifImageData(std::span(Bytes_).subspan(DataOffset_), Interlaced_, image);
    return result.PixelsWritten > 0 || result.Error == gif::GifDecodeError::None;
}

std::unique_ptr<Picture> PictureFromBytes(std::span<const uint8_t> bytes, int32_t length) {
    if (length <= 0 || static_cast<size_t>(length) > bytes.size()) return nullptr;
    try {
        return Picture::FromGifBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace quillmere::platform
