// SPDX-License-Identifier: MIT
// Generates value-noise images with grain, ordered-dithered into a 3-3-2 colour cube.
#include "support/noise_image.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace quillmere::bench {
namespace {

// One octave of value noise: random values on a lattice, smoothly interpolated.
class ValueNoise {
public:
    // Makes dithered noise pictures as indices into a fixed 256-colour palette. Each colour
    // channel sums five lattices of random values, from coarse to fine, adds Gaussian grain and is
    // dithered to its few levels. All randomness comes from one seeded generator, first the
    // lattices and then the grain pixel by pixel, so changing the size or the order of the draws
    // changes the picture.
    ValueNoise(int32_t width, int32_t height, double cellPx, std::mt19937& rng)
        : CellPx_(cellPx),
          Columns_(static_cast<int32_t>(width / cellPx) + 2),
          Rows_(static_cast<int32_t>(height / cellPx) + 2),
          Lattice_(static_cast<size_t>(Columns_) * static_cast<size_t>(Rows_)) {
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (double& v : Lattice_) v = value(rng);
    }

    // Blends the four lattice values around the pixel. The two extra columns and rows keep cx + 1
    // and cy + 1 in range: width 100 with cell 96 has 3 columns, and x = 99 reads columns 1 and 2.
    double At(int32_t x, int32_t y) const {
        const double fx = x / CellPx_;
        const double fy = y / CellPx_;
        const auto cx = static_cast<int32_t>(fx);
        const auto cy = static_cast<int32_t>(fy);
        const double tx = Smooth(fx - cx);
        const double ty = Smooth(fy - cy);
        const double top = Lerp(Cell(cx, cy), Cell(cx + 1, cy), tx);
        const double bottom = Lerp(Cell(cx, cy + 1), Cell(cx + 1, cy + 1), tx);
        return Lerp(top, bottom, ty);
    }

private:
    // The slope is zero at both ends, so neighbouring cells join without a crease.
    static double Smooth(double t) { return t * t * (3 - 2 * t); }
    static double Lerp(double a, double b, double t) { return a + (b - a) * t; }
    double Cell(int32_t cx, int32_t cy) const {
        return Lattice_[static_cast<size_t>(cy) * static_cast<size_t>(Columns_) +
                        static_cast<size_t>(cx)];
    }

    double CellPx_;
    int32_t Columns_;
    int32_t Rows_;
    std::vector<double> Lattice_;
};

// Each rank from 0 to 15 occurs once in the tile, spreading the rounding evenly.
constexpr int kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

NoiseImage MakeNoiseImage(int32_t width, int32_t height, uint32_t seed, double grain) {
    NoiseImage image;
    image.Width = width;
    image.Height = height;
    for (uint32_t i = 0; i < 256; ++i) {
        // Multiplying before dividing keeps the integer precision: level 4 becomes 1020 / 7 = 145.
        const uint32_t r = (i >> 5) * 255 / 7;
        const uint32_t g = ((i >> 2) & 7) * 255 / 7;
        const uint32_t b = (i & 3) * 255 / 3;
        image.Palette[i] = (r << 16) | (g << 8) | b;
    }

    std::mt19937 rng(seed);
    constexpr double kCellsPx[] = {96, 48, 24, 12, 6};
    // The weights add up to 1, so the summed noise stays within -1 to 1 and maps onto 0 to 255
    // before grain.
    constexpr double kWeights[] = {0.5, 0.25, 0.13, 0.07, 0.05};
    std::vector<ValueNoise> octaves[3];
    for (auto& channel : octaves) {
        for (double cell : kCellsPx) channel.emplace_back(width, height, cell, rng);
    }
    std::normal_distribution<double> grainDist(0.0, grain);

    image.Indices.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    constexpr int kLevels[3] = {8, 8, 4};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const double threshold = (kBayer4[y & 3][x & 3] + 0.5) / 16.0;
            uint32_t index = 0;
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (size_t o = 0; o < octaves[c].size(); ++o)
                    v += kWeights[o] * octaves[c][o].At(x, y);
                const double value = std::clamp(127.5 + 127.5 * v + grainDist(rng), 0.0, 255.0);
                const double scaled = value / 255.0 * (kLevels[c] - 1);
                auto level = static_cast<uint32_t>(scaled);
                // The fraction decides how many pixels of a tile round up. A red value of 100
                // scales to 2.745, so 12 of the 16 thresholds give level 3 and the other 4 give
                // level 2.
                if (scaled - level > threshold) ++level;
                level = std::min<uint32_t>(level, kLevels[c] - 1);
                // Appends each channel below the last, matching the palette's bit order: levels 7,
                // 4, 1 give (7 x 8 + 4) x 4 + 1 = 241.
                index = index * static_cast<uint32_t>(kLevels[c]) + level;
            }
            image.Indices[static_cast<size_t>(y) * static_cast<size_t>(width) +
                          static_cast<size_t>(x)] = static_cast<uint8_t>(index);
        }
    }
    return image;
}

}  // namespace quillmere::bench
