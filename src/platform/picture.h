// SPDX-License-Identifier: MIT
// The picture loader: image-file bytes in, a picture object that can render itself out.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gif/lzw_decoder.h"
#include "platform/win_types.h"

namespace quillmere::platform {

// One himetric unit is 0.01 mm; at 96 pixels per inch a pixel is 2540/96 himetric.
int32_t PixelsToHimetric(int32_t pixels);
int32_t HimetricToPixels(int32_t himetric);

// A decoded-on-demand GIF picture (the first image of the stream on its logical screen). It keeps
// the bytes it was made from, so they can be taken back (Bytes()).
class Picture {
public:
    static std::unique_ptr<Picture> FromGifBytes(std::vector<uint8_t> bytes);

    int32_t Width() const;   // himetric
    int32_t Height() const;  // himetric
    int32_t WidthPx() const { return WidthPx_; }
    int32_t HeightPx() const { return HeightPx_; }
    // The first image's own size, which a render decodes whole whatever it draws.
    int32_t ImageWidthPx() const { return ImageWidth_; }
    int32_t ImageHeightPx() const { return ImageHeight_; }
    std::span<const uint8_t> Bytes() const { return Bytes_; }

    // Draws the picture into dc at (x, y) size cx x cy. The source rectangle is in himetric,
    // with the usual picture convention of a negative cySrc from the bottom (ySrc = Height(),
    // cySrc = -Height() is the whole picture upright). Unscaled whole-picture renders into an
    // 8-bit DIB whose colour table equals the picture's palette write the indices directly (into
    // a DIB the image fills exactly, pixels its data does not deliver become index 0);
    // otherwise each colour is mapped to the nearest entry of the destination (or blitted for
    // colour targets). Transparency of the image is not applied. Nothing outside the
    // destination rectangle is written. Returns false when nothing could be drawn.
    bool Render(HDC dc, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xSrc, int32_t ySrc,
                int32_t cxSrc, int32_t cySrc, const RECT* bounds) const;

    // Writes the colour indices of the whole picture, upright and unscaled, into target (the
    // logical screen's top-left at target.Base): what Render writes into an 8-bit DIB whose
    // colour table is the picture's palette. It touches nothing but the picture and the target's
    // rows, so it may run on any thread. False, with nothing written, when the image does not
    // lie wholly inside the target or none of its data decodes.
    bool RenderIndices(const gif::IndexTarget& target) const;

private:
    Picture() = default;
    std::vector<uint8_t> Bytes_;
    int32_t WidthPx_ = 0;
    int32_t HeightPx_ = 0;
    size_t DataOffset_ = 0;   // offset of that image's LZW minimum code size byte
    int32_t ImageLeft_ = 0;   // the image's rectangle on the logical screen, in pixels
    int32_t ImageTop_ = 0;
    int32_t ImageWidth_ = 0;
    int32_t ImageHeight_ = 0;
    bool Interlaced_ = false;
    uint32_t Palette_[256] = {};  // blue-low entries of the colour table that image uses
    uint32_t PaletteSize_ = 0;
};

// Bytes of a whole image file -> a new independent picture, or nullptr when the bytes are not a
// picture the loader knows (only GIF here) or length is 0 or larger than the bytes given.
std::unique_ptr<Picture> PictureFromBytes(std::span<const uint8_t> bytes, int32_t length);

}  // namespace quillmere::platform
