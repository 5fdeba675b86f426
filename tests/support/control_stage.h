// SPDX-License-Identifier: MIT
// Shared by the frame builder, compositor, painter and mirroring tests: a control on a headless
// container, GIF fixtures in one small palette, and the strip, canvas, mask and screen read back
// as picture strings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/ucAniGIF.h"
#include "movie/scanline_bytes.h"
#include "host/headless/headless_host.h"
#include "platform/gdi.h"
#include "support/gif_builder.h"

namespace quillmere::testing {

// Index k of every fixture shows colour kPalette[k]; pictures of colours use the digit k.
inline const RgbTable kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                  0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF};
constexpr uint32_t kBackgroundRgb = 0x808080;  // the container's background, '_' in pictures

// One frame of a fixture: where it lies, its pixels, and its graphic control (none when
// Control is empty).
struct FrameSpec {
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    std::vector<uint8_t> Indices;
    std::optional<GraphicControl> Control = GraphicControl{};
    RgbTable LocalTable = {};
    bool Interlaced = false;
};

inline std::vector<uint8_t> FixtureGif(uint16_t screenWidthPx, uint16_t screenHeightPx,
                                       const std::vector<FrameSpec>& frames,
                                       std::string_view signature = "GIF89a") {
    GifBuilder gif(screenWidthPx, screenHeightPx, signature);
    gif.GlobalTable(kPalette);
    for (const FrameSpec& f : frames) {
        if (f.Control) gif.Control(*f.Control);
        gif.Image(GifImage{f.Left, f.Top, f.Width, f.Height, f.Indices, f.LocalTable, f.Interlaced});
    }
    return gif.Trailer().Bytes();
}

inline GraphicControl Gce(uint8_t disposal, std::optional<uint8_t> transparentIndex = std::nullopt) {
    return GraphicControl{disposal, 10, transparentIndex};
}

// '.' for black, the palette digit for fixture colours, '_' for the background, '#' otherwise.
inline char ColorChar(uint32_t rgb) {
    if (rgb == 0) return '.';
    if (rgb == kBackgroundRgb) return '_';
    for (size_t k = 0; k < kPalette.size(); ++k) {
        if (kPalette[k] == rgb) return char('0' + k);
    }
    return '#';
}

// A control placed at the container's origin. Stretch 0 keeps the scale at 1 unless a test
// asks for another mode.
struct Stage {
    explicit Stage(int32_t widthPx = 16, int32_t heightPx = 16, bool runMode = true)
        : Container(Loop, 64, 64), Gif(PlaceIn(Container, runMode, widthPx, heightPx)),
          Site(Container.SiteOf(Gif)) {}

    bool Load(const std::vector<uint8_t>& bytes, int32_t delayAnimation = 0, int32_t stretch = 0) {
        Gif.SetStretch(stretch);
        Gif.SetDelayAnimation(delayAnimation);
        return bool(Gif.LoadAnimatedGIF_Array(bytes));
    }
    const movie::Movie& Rec() const { return Gif.Movie(); }

    // Steps to the next frame (wrapping) and paints it.
    void StepAndPaint() {
        Gif.SetAction(3);
        Site.PaintNow();
    }

    // The control's area of the container, one string per row.
    std::vector<std::string> Screen(int32_t widthPx, int32_t heightPx) const {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < heightPx; ++y) {
            std::string row;
            for (int32_t x = 0; x < widthPx; ++x) row += ColorChar(Container.PixelAt(x, y) & 0xFFFFFF);
            rows.push_back(row);
        }
        return rows;
    }

    // The composed canvas (24 bits, bottom-up) as colours.
    std::vector<std::string> Canvas() const {
        const movie::Movie& rec = Rec();
        const size_t stride = size_t(*movie::ScanlineBytes(24, rec.ScreenWidth()));
        std::vector<std::string> rows;
        for (int32_t y = 0; y < rec.ScreenHeight(); ++y) {
            const uint8_t* row = rec.CanvasBits() + size_t(rec.ScreenHeight() - 1 - y) * stride;
            std::string text;
            for (int32_t x = 0; x < rec.ScreenWidth(); ++x) {
                const uint8_t* p = row + 3 * size_t(x);
                text += ColorChar(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
            rows.push_back(text);
        }
        return rows;
    }

    // The mask: 't' transparent (white), 'o' opaque.
    std::vector<std::string> Mask() const {
        const movie::Movie& rec = Rec();
        const size_t stride = size_t(*movie::ScanlineBytes(1, rec.ScreenWidth()));
        std::vector<std::string> rows;
        for (int32_t y = 0; y < rec.ScreenHeight(); ++y) {
            const uint8_t* row = rec.MaskBits() + size_t(rec.ScreenHeight() - 1 - y) * stride;
            std::string text;
            for (int32_t x = 0; x < rec.ScreenWidth(); ++x) {
                text += (row[x / 8] >> (7 - x % 8) & 1) ? 't' : 'o';
            }
            rows.push_back(text);
        }
        return rows;
    }

    // The whole strip as colour indices, one string per display row.
    std::vector<std::string> Strip() const {
        platform::SelectedDib dib;
        if (!platform::GetSelectedDib(Rec().FramesDC(), &dib)) return {};
        std::vector<uint8_t> indices;
        for (int32_t y = 0; y < dib.Height; ++y) {
            const uint8_t* row = dib.Bits + size_t(dib.Height - 1 - y) * size_t(dib.StrideBytes);
            indices.insert(indices.end(), row, row + dib.Width);
        }
        return PictureRows(indices, dib.Width, dib.Height);
    }

    host::headless::VirtualClockLoop Loop;
    host::headless::HeadlessContainer Container;
    ucAniGIF& Gif;
    host::headless::HeadlessSite& Site;

private:
    static ucAniGIF& PlaceIn(host::headless::HeadlessContainer& container, bool runMode, int32_t widthPx,
                             int32_t heightPx) {
        container.SetUserMode(runMode);
        return container.Place<ucAniGIF>(0, 0, widthPx, heightPx);
    }
};

// The size of the DIB selected into dc, or 0 x 0 when none is.
struct SurfaceSize {
    int32_t WidthPx = 0;
    int32_t HeightPx = 0;
    int32_t BitCount = 0;
    friend bool operator==(const SurfaceSize&, const SurfaceSize&) = default;
};
inline SurfaceSize SizeOf(platform::HDC dc) {
    platform::SelectedDib dib;
    if (!platform::GetSelectedDib(dc, &dib)) return {};
    return {dib.Width, dib.Height, dib.BitCount};
}

}  // namespace quillmere::testing
