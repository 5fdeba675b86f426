// Writes a small sample animation drawn in code: a ball bouncing over a sky gradient, as a full
// first frame followed by partial frames with transparency and mixed disposal methods.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

#include "decode/gif_format.h"
#include "export/lzw_encoder.h"

namespace {

using quillmere::decode::kApplicationLabel;
using quillmere::decode::kColorTableFlag;
using quillmere::decode::kExtensionIntroducer;
using quillmere::decode::kGraphicControlLabel;
using quillmere::decode::kGraphicControlSize;
using quillmere::decode::kImageSeparator;
using quillmere::decode::kLoopApplication;
using quillmere::decode::kLoopBlockSize;
using quillmere::decode::kTrailer;
using quillmere::decode::kTransparencyFlag;

constexpr int kSizePx = 64;
constexpr int kFrames = 8;
constexpr int kBallRadiusPx = 6;
constexpr int kGroundPx = 6;
constexpr uint16_t kDelayCs = 8;

// Palette of 32 entries: 0..15 sky from deep to pale blue, 16..19 the ball, 20..21 the ground,
// 31 the transparent key (never drawn).
constexpr int kSkyColours = 16;
constexpr uint8_t kBallShade = 16;
constexpr uint8_t kBallBody = 17;
constexpr uint8_t kBallLight = 18;
constexpr uint8_t kBallRim = 19;
constexpr uint8_t kGrass = 20;
constexpr uint8_t kSoil = 21;
constexpr uint8_t kTransparent = 31;
constexpr int kPaletteSizeCode = 4;  // 2^(4+1) = 32 entries
constexpr uint8_t kMinCodeSize = 5;

struct Point {
    int X = 0;
    int Y = 0;
};

std::vector<uint8_t> Palette() {
    std::vector<uint8_t> rgb(32 * 3, 0);
    auto put = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        rgb[size_t(i) * 3] = r;
        rgb[size_t(i) * 3 + 1] = g;
        rgb[size_t(i) * 3 + 2] = b;
    };
    for (int i = 0; i < kSkyColours; ++i) {
        put(i, static_cast<uint8_t>(20 + i * 9), static_cast<uint8_t>(60 + i * 10), static_cast<uint8_t>(140 + i * 7));
    }
    put(kBallShade, 120, 10, 20);
    put(kBallBody, 210, 30, 40);
    put(kBallLight, 255, 190, 170);
    put(kBallRim, 80, 0, 10);
    put(kGrass, 40, 150, 50);
    put(kSoil, 110, 80, 40);
    put(kTransparent, 255, 0, 255);
    return rgb;
}

// Where the ball is in frame k: moving right, bouncing off the ground.
Point BallAt(int k) {
    const double phase = (k + 0.5) / kFrames;  // one bounce per pass
    const int floorY = kSizePx - kGroundPx - kBallRadiusPx - 1;
    const int x = kBallRadiusPx + 2 + k * (kSizePx - 2 * kBallRadiusPx - 4) / (kFrames - 1);
    const int y = floorY - static_cast<int>(std::lround(40.0 * std::sin(phase * std::numbers::pi)));
    return {x, y};
}

uint8_t BackgroundAt(int x, int y) {
    if (y >= kSizePx - kGroundPx) return y == kSizePx - kGroundPx ? kGrass : kSoil;
    // Ordered dither between neighbouring sky shades smooths the gradient.
    const int level = y * (kSkyColours - 1) * 4 / (kSizePx - kGroundPx);
    const int bayer[4] = {0, 2, 3, 1};
    const int shade = level / 4 + ((level % 4) > bayer[(x + 2 * y) % 4] ? 1 : 0);
    return static_cast<uint8_t>(kSkyColours - 1 - std::min(shade, kSkyColours - 1));
}

// The ball's colour at (x, y), or nothing outside it.
std::optional<uint8_t> BallPixel(Point centre, int x, int y) {
    const int dx = x - centre.X, dy = y - centre.Y;
    const int d2 = dx * dx + dy * dy;
    // r * (r + 1) rather than r * r: a rounder disc without single pixels at its four tips.
    if (d2 > kBallRadiusPx * (kBallRadiusPx + 1)) return std::nullopt;
    if (d2 > (kBallRadiusPx - 1) * kBallRadiusPx) return kBallRim;
    if ((dx + 2) * (dx + 2) + (dy + 2) * (dy + 2) <= 3) return kBallLight;
    return dx + dy > 3 ? kBallShade : kBallBody;
}

class GifWriter {
public:
    GifWriter() {
        for (char c : std::string_view("GIF89a")) Bytes.push_back(static_cast<uint8_t>(c));
        Word(kSizePx);
        Word(kSizePx);
        Bytes.push_back(kColorTableFlag | 0x70 | kPaletteSizeCode);  // global table, 8-bit resolution
        Bytes.push_back(0);                                // background index
        Bytes.push_back(0);                                // aspect ratio
        const std::vector<uint8_t> palette = Palette();
        Bytes.insert(Bytes.end(), palette.begin(), palette.end());
        // Loop forever: loop count 0, then the terminator.
        Bytes.insert(Bytes.end(), {kExtensionIntroducer, kApplicationLabel, uint8_t{kLoopApplication.size()}});
        Bytes.insert(Bytes.end(), kLoopApplication.begin(), kLoopApplication.end());
        Bytes.insert(Bytes.end(), {kLoopBlockSize, 1, 0, 0, 0});
    }

    void Frame(int left, int top, int width, int height, const std::vector<uint8_t>& pixels,
               uint8_t disposal, bool transparent) {
        Bytes.insert(Bytes.end(), {kExtensionIntroducer, kGraphicControlLabel, kGraphicControlSize,
                                   static_cast<uint8_t>((disposal << 2) | (transparent ? kTransparencyFlag : 0))});
        Word(kDelayCs);
        Bytes.push_back(transparent ? kTransparent : 0);
        Bytes.push_back(0);
        Bytes.push_back(kImageSeparator);
        Word(left);
        Word(top);
        Word(width);
        Word(height);
        Bytes.push_back(0);  // no local table, not interlaced
        Bytes.push_back(kMinCodeSize);
        const size_t end = quillmere::lzw::EncodeImageData(pixels, Bytes, Bytes.size(), kMinCodeSize);
        Bytes.resize(end);
        Bytes.push_back(0);
    }

    std::vector<uint8_t> Finish() {
        Bytes.push_back(kTrailer);
        return Bytes;
    }

private:
    std::vector<uint8_t> Bytes;
    void Word(int value) {
        Bytes.push_back(static_cast<uint8_t>(value & 0xFF));
        Bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    }
};

std::vector<uint8_t> MakeSample() {
    GifWriter gif;

    // Frame 1: the whole scene with the ball in its first place.
    std::vector<uint8_t> full(size_t(kSizePx) * kSizePx);
    for (int y = 0; y < kSizePx; ++y) {
        for (int x = 0; x < kSizePx; ++x) {
            full[size_t(y) * kSizePx + size_t(x)] = BallPixel(BallAt(0), x, y).value_or(BackgroundAt(x, y));
        }
    }
    gif.Frame(0, 0, kSizePx, kSizePx, full, 1, false);

    // Frames 2..N: only the box around the old and the new ball. The new ball is drawn, where the
    // old one was the sky is drawn back, and everything else is transparent. Disposal varies
    // (keep, unspecified, and restore-to-background on the last frame, which the full first
    // frame covers again when the animation loops).
    for (int k = 1; k < kFrames; ++k) {
        const Point was = BallAt(k - 1), now = BallAt(k);
        const int left = std::max(0, std::min(was.X, now.X) - kBallRadiusPx);
        const int top = std::max(0, std::min(was.Y, now.Y) - kBallRadiusPx);
        const int right = std::min(kSizePx, std::max(was.X, now.X) + kBallRadiusPx + 1);
        const int bottom = std::min(kSizePx, std::max(was.Y, now.Y) + kBallRadiusPx + 1);
        std::vector<uint8_t> box;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                uint8_t index = kTransparent;
                if (const auto ball = BallPixel(now, x, y)) {
                    index = *ball;
                } else if (BallPixel(was, x, y)) {
                    index = BackgroundAt(x, y);
                }
                box.push_back(index);
            }
        }
        const uint8_t disposal = k == kFrames - 1 ? 2 : (k % 3 == 0 ? 0 : 1);
        gif.Frame(left, top, right - left, bottom - top, box, disposal, true);
    }
    return gif.Finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillmere-sample OUT.gif\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = MakeSample();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "quillmere-sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
