// SPDX-License-Identifier: MIT
// Makes the benchmarks' animated GIFs in memory, compressed with the project's own LZW encoder.
#include "support/animation_maker.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "gif/lzw_encoder.h"
#include "support/gif_builder.h"
#include "support/noise_image.h"

namespace quillmere::bench {
namespace {

// Builds palette-index animations in memory and serialises them as GIF89a byte streams. The makers
// fill a MadeAnimation with a palette and frames, and EncodeGif then walks it once, appending
// every field to one vector in stream order. Shapes drawn by formula get their colours from
// CubeIndex, whose bit layout matches the palette that MakeNoiseImage fills, so sprites and noise
// scenes can share one global table. The noise seeds are fixed, so repeated calls build the same
// frames.
constexpr double kPi = 3.14159265358979323846;
constexpr uint8_t kClearIndex = 0;  // transparent in every frame that has transparency

void PutText(std::vector<uint8_t>& out, std::string_view text) {
    for (char c : text) out.push_back(static_cast<uint8_t>(c));
}

// Low byte first, as GIF stores its 16-bit fields: 1920 (0x0780) goes out as 80 07. Bits above the
// sixteenth are dropped.
void PutU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Index of the 3-3-2 cube colour nearest to r, g, b (0..255 each).
uint8_t CubeIndex(double r, double g, double b) {
    // Clamping comes first so that a level cannot spill into the neighbouring bit field. With 8
    // levels, 160 gives 4.39 and rounds to 4.
    const auto level = [](double v, int levels) {
        const double clamped = v < 0 ? 0 : (v > 255 ? 255 : v);
        return static_cast<uint32_t>(std::lround(clamped / 255.0 * (levels - 1)));
    };
    // Red, green and blue take 3, 3 and 2 bits from the top, the order of the noise palette. 255,
    // 160, 80 gives levels 7, 4, 1 and so index 224 + 16 + 1 = 241.
    return static_cast<uint8_t>(level(r, 8) << 5 | level(g, 8) << 2 | level(b, 4));
}

std::vector<uint32_t> CubePalette() {
    // The palette does not depend on size or seed, so one pixel is enough to get it.
    const NoiseImage sample = MakeNoiseImage(1, 1, 1);
    return std::vector<uint32_t>(sample.Palette.begin(), sample.Palette.end());
}

// A shaded disc filling a size x size square, on the transparent index outside it; the hue
// turns with phase (radians).
std::vector<uint8_t> Disc(int32_t size, double phase) {
    std::vector<uint8_t> indices(static_cast<size_t>(size) * static_cast<size_t>(size), kClearIndex);
    const double radius = size / 2.0;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            // The half pixel measures from pixel centres, which keeps the disc symmetric: at size
            // 48 the outer columns lie at -23.5 and 23.5.
            const double dx = x + 0.5 - radius;
            const double dy = y + 0.5 - radius;
            const double distance = std::sqrt(dx * dx + dy * dy) / radius;
            if (distance > 1) continue;
            // Brightness falls from 1 at the centre to 0.4 at the rim.
            const double light = 1.0 - 0.6 * distance;
            uint8_t index = CubeIndex(255 * light * (0.5 + 0.5 * std::cos(phase)),
                                      255 * light * (0.5 + 0.5 * std::cos(phase + 2.1)),
                                      255 * light * (0.5 + 0.5 * std::cos(phase + 4.2)));
            // Index 0 would punch a hole in the disc, so it is swapped for the next entry, the
            // darkest blue.
            if (index == kClearIndex) index = 1;  // dark shades stay opaque
            indices[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] = index;
        }
    }
    return indices;
}

// Frames that pan slowly across one noisy scene, each width x height, disposal 1.
MadeAnimation PanAnimation(int32_t width, int32_t height, int32_t frames, int32_t panX, int32_t panY,
                           uint32_t seed) {
    // The scene is larger than a frame by the whole pan, so every window lies inside it. At 1920
    // wide, 100 frames and a pan of 6, it is 2520 wide and the last window covers columns 594 to
    // 2513.
    const NoiseImage scene = MakeNoiseImage(width + panX * frames, height + panY * frames, seed);
    MadeAnimation animation{uint16_t(width), uint16_t(height),
                            std::vector<uint32_t>(scene.Palette.begin(), scene.Palette.end()), 0, {}};
    for (int32_t k = 0; k < frames; ++k) {
        MadeFrame frame{0, 0, uint16_t(width), uint16_t(height), 1, 4, {}, {}};
        frame.Indices.resize(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y) {
            // Rows are stepped by the scene's width, not the frame's, because the scene is the
            // wider of the two.
            const uint8_t* row = &scene.Indices[size_t(y + panY * k) * size_t(scene.Width) +
                                                size_t(panX * k)];
            std::copy(row, row + width, &frame.Indices[size_t(y) * size_t(width)]);
        }
        animation.Frames.push_back(std::move(frame));
    }
    return animation;
}

}  // namespace

// The image descriptor takes its size from Width and Height but the pixels come from Indices, so
// callers must keep Indices at exactly Width x Height entries.
std::vector<uint8_t> EncodeGif(const MadeAnimation& animation) {
    std::vector<uint8_t> out;
    PutText(out, "GIF89a");
    PutU16(out, animation.WidthPx);
    PutU16(out, animation.HeightPx);
    out.push_back(0xF7);  // global table of 256 colours, 8 bits per primary
    out.push_back(0);     // background colour index
    out.push_back(0);     // pixel aspect ratio
    // The header byte promises 256 entries, so a shorter palette is padded with black and a longer
    // one is cut.
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t rgb = i < animation.PaletteRgb.size() ? animation.PaletteRgb[i] : 0;
        out.push_back(static_cast<uint8_t>(rgb >> 16));
        out.push_back(static_cast<uint8_t>(rgb >> 8));
        out.push_back(static_cast<uint8_t>(rgb));
    }
    // The literal must hold no zero byte, since a string_view made from it would end there. The
    // loop count and the closing zero are therefore pushed separately.
    PutText(out, "\x21\xFF\x0BNETSCAPE2.0\x03\x01");
    PutU16(out, animation.Loops);
    out.push_back(0);

    for (const MadeFrame& frame : animation.Frames) {
        PutText(out, "\x21\xF9\x04");
        // Disposal sits in bits 2 to 4 and the transparency flag in bit 0: disposal 2 with a
        // transparent index gives 9.
        out.push_back(static_cast<uint8_t>((frame.Disposal & 7) << 2 | (frame.TransparentIndex ? 1 : 0)));
        PutU16(out, frame.DelayCs);
        // The byte is always present; the flag above decides whether it counts.
        out.push_back(frame.TransparentIndex.value_or(0));
        out.push_back(0);

        out.push_back(0x2C);
        PutU16(out, frame.Left);
        PutU16(out, frame.Top);
        PutU16(out, frame.Width);
        PutU16(out, frame.Height);
        out.push_back(frame.Interlaced ? 0x40 : 0);  // no local table
        out.push_back(gif::kDefaultMinCodeSize);
        // The descriptor's flag only announces the row order, so the rows themselves must be
        // reordered before encoding.
        const std::vector<uint8_t> interlaced =
            frame.Interlaced ? testing::InterlacedOrder(frame.Indices, frame.Width, frame.Height)
                             : std::vector<uint8_t>{};
        // Encoding starts at the current end of the stream, and the returned value becomes the
        // vector's new size, so the terminator follows the data directly.
        out.resize(gif::EncodeImageData(frame.Interlaced ? interlaced : frame.Indices, out, out.size(),
                                        gif::kDefaultMinCodeSize));
        out.push_back(0);  // block terminator
    }
    out.push_back(0x3B);
    return out;
}

MadeAnimation IconAnimation() {
    constexpr int32_t kSize = 32;
    MadeAnimation animation{kSize, kSize, CubePalette(), 0, {}};
    for (int32_t k = 0; k < 8; ++k) {
        // Disposal 2 clears each bar before the next is drawn, so no trail builds up.
        MadeFrame frame{0, 0, kSize, kSize, 2, 10, kClearIndex, {}};
        frame.Indices.assign(size_t{kSize} * kSize, kClearIndex);
        // A bar through the centre at angle k x 22.5 degrees, fading towards its ends.
        const double angle = k * kPi / 8;
        for (int32_t y = 0; y < kSize; ++y) {
            for (int32_t x = 0; x < kSize; ++x) {
                const double dx = x + 0.5 - kSize / 2.0;
                const double dy = y + 0.5 - kSize / 2.0;
                // Rotates the pixel's offset into the bar's own axes; at angle 0, along is dx and
                // across is dy.
                const double along = dx * std::cos(angle) + dy * std::sin(angle);
                const double across = -dx * std::sin(angle) + dy * std::cos(angle);
                if (std::abs(across) > 3 || std::abs(along) > 14) continue;
                // Light falls to 0.3 at the ends, where red still has level 2, so no drawn pixel
                // lands on the transparent index.
                const double light = 1.0 - std::abs(along) / 20;
                frame.Indices[size_t(y) * kSize + size_t(x)] =
                    CubeIndex(255 * light, 160 * light, 40 + 40 * light);
            }
        }
        animation.Frames.push_back(std::move(frame));
    }
    return animation;
}

MadeAnimation SpriteAnimation() {
    constexpr int32_t kWidth = 480;
    constexpr int32_t kHeight = 270;
    NoiseImage scene = MakeNoiseImage(kWidth, kHeight, 270);
    MadeAnimation animation{kWidth, kHeight,
                            std::vector<uint32_t>(scene.Palette.begin(), scene.Palette.end()), 0, {}};
    animation.Frames.push_back(MadeFrame{0, 0, kWidth, kHeight, 1, 4, {}, std::move(scene.Indices)});
    constexpr uint8_t kDisposals[3] = {1, 2, 3};
    for (int32_t k = 1; k < 60; ++k) {
        const double t = k / 59.0;
        // The size jumps from frame to frame: k = 1, 2, 3 give 85, 122 and 78.
        const int32_t size = 48 + (k * 37) % 81;  // 48..128 pixels
        // One horizontal swing to two vertical ones traces a figure of eight. The margin of 70
        // exceeds the largest half size, 64, so Left and Top stay at 6 or more and fit their
        // unsigned fields.
        const double cx = kWidth / 2.0 + (kWidth / 2.0 - 70) * std::sin(2 * kPi * t);
        const double cy = kHeight / 2.0 + (kHeight / 2.0 - 70) * std::sin(4 * kPi * t);
        MadeFrame frame;
        frame.Left = static_cast<uint16_t>(std::lround(cx - size / 2.0));
        frame.Top = static_cast<uint16_t>(std::lround(cy - size / 2.0));
        frame.Width = static_cast<uint16_t>(size);
        frame.Height = static_cast<uint16_t>(size);
        frame.Disposal = kDisposals[(k - 1) % 3];
        frame.DelayCs = 4;
        frame.TransparentIndex = kClearIndex;
        frame.Indices = Disc(size, 6 * kPi * t);
        animation.Frames.push_back(std::move(frame));
    }
    return animation;
}

// All frames are held at once at one byte per pixel, about 207 MB of indices.
MadeAnimation FullHdAnimation() { return PanAnimation(1920, 1080, 100, 6, 2, 1080); }

MadeAnimation FullHdTransparentAnimation() {
    // These are not the first four frames of FullHdAnimation despite the same seed: fewer frames
    // make a smaller scene, which draws its random values differently.
    MadeAnimation animation = PanAnimation(1920, 1080, 4, 6, 2, 1080);
    for (MadeFrame& frame : animation.Frames) frame.TransparentIndex = 0;
    return animation;
}

MadeAnimation InterlacedAnimation() {
    MadeAnimation animation = PanAnimation(640, 480, 20, 4, 2, 480);
    // Indices stay top row first here; EncodeGif does the reordering.
    for (MadeFrame& frame : animation.Frames) frame.Interlaced = true;
    return animation;
}

MadeAnimation ManyFramesAnimation() {
    MadeAnimation animation = PanAnimation(100, 100, 1000, 1, 1, 100);
    for (size_t k = 0; k < animation.Frames.size(); k += 4) animation.Frames[k].TransparentIndex = kClearIndex;
    return animation;
}

// Works on its own copy, so the caller's animation keeps its disposals. Sprites that would have
// been undone now stay on the canvas, so later pictures differ.
MadeAnimation WithoutRestorePrevious(MadeAnimation animation) {
    for (MadeFrame& frame : animation.Frames) {
        if (frame.Disposal == 3) frame.Disposal = 1;
    }
    return animation;
}

}  // namespace quillmere::bench
