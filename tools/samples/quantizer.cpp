// SPDX-License-Identifier: MIT
// Reduces drawn RGBA frames to one colour table and colour indices.
#include "samples/quantizer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace quillmere::samples {
namespace {

// Sorts the drawn pixels into colour bins, picks at most tableSize - 1 colours from them, and maps
// each drawn pixel to the nearest one, optionally spreading the rounding error to its neighbours.
// The working table counts from zero, while the output table and indices are shifted by one
// because entry 0 is kept for undrawn pixels. Histogram and the mapping loop must apply the same
// coverage test, so that a drawn pixel finds a table with at least one colour.
constexpr uint8_t kOpaqueCoverage = 128;
constexpr int kRefineRounds = 6;
// The weights apply to squared differences, both when splitting boxes and when matching: a
// difference of 10 costs 300 in red, 400 in green and 200 in blue.
constexpr std::array<float, 3> kChannelWeight = {3, 4, 2};  // green matters most to the eye

struct Bin {
    std::array<float, 3> Colour;
    float Count;
};

// The root is left out because the results are only compared with each other.
float Distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    float d = 0;
    for (int c = 0; c < 3; ++c) d += kChannelWeight[size_t(c)] * (a[size_t(c)] - b[size_t(c)]) * (a[size_t(c)] - b[size_t(c)]);
    return d;
}

// The drawn colours of every frame gathered into bins of nearly equal colours (6 bits per
// channel), each with the mean of its colours and their pixel count, in bin order.
std::vector<Bin> Histogram(std::span<const RgbaImage> frames) {
    struct Sum {
        double R = 0, G = 0, B = 0, Count = 0;
    };
    // One slot for each of the 64 x 64 x 64 bins.
    std::vector<Sum> sums(1u << 18);
    for (const RgbaImage& f : frames) {
        for (const Pixel& p : f.Pixels) {
            if (p.A < kOpaqueCoverage) continue;
            // The top six bits of each channel form the slot number: (200, 100, 40) becomes 50,
            // 25, 10 and so slot 206410.
            Sum& s = sums[(uint32_t(p.R >> 2) << 12) | (uint32_t(p.G >> 2) << 6) | uint32_t(p.B >> 2)];
            s.R += p.R;
            s.G += p.G;
            s.B += p.B;
            s.Count += 1;
        }
    }
    std::vector<Bin> bins;
    for (const Sum& s : sums) {
        if (s.Count > 0) bins.push_back({{float(s.R / s.Count), float(s.G / s.Count), float(s.B / s.Count)}, float(s.Count)});
    }
    return bins;
}

struct Box {
    size_t Begin, End;  // range of the bins vector
    float Error;        // weighted squared error around the box's mean
    int Channel;        // the channel of widest weighted spread
};

// Needs a non-empty range, as it divides by the pixel count. A channel's squared error is the sum
// of squares minus the squared sum over n: values 10 and 20, one pixel each, give 500 - 900 / 2 =
// 50.
Box Measure(const std::vector<Bin>& bins, size_t begin, size_t end) {
    std::array<double, 3> sum{}, sum2{};
    double n = 0;
    for (size_t i = begin; i < end; ++i) {
        for (size_t c = 0; c < 3; ++c) {
            sum[c] += bins[i].Colour[c] * bins[i].Count;
            sum2[c] += bins[i].Colour[c] * bins[i].Colour[c] * bins[i].Count;
        }
        n += bins[i].Count;
    }
    Box box{begin, end, 0, 0};
    // Starting below zero lets a channel be chosen even when there is no spread.
    double widest = -1;
    for (size_t c = 0; c < 3; ++c) {
        const double spread = kChannelWeight[c] * (sum2[c] - sum[c] * sum[c] / n);
        box.Error += float(spread);
        if (spread > widest) {
            widest = spread;
            box.Channel = int(c);
        }
    }
    return box;
}

// Boxes are adjacent ranges that together cover bins. Sorting reorders bins only inside the box
// being split, so the other ranges stay valid. May return fewer colours than asked when nothing is
// left to split.
std::vector<std::array<float, 3>> MedianCut(std::vector<Bin>& bins, size_t colours) {
    std::vector<Box> boxes = {Measure(bins, 0, bins.size())};
    while (boxes.size() < colours) {
        // Equal errors go to the box that begins first, which keeps the choice independent of the
        // order of boxes.
        auto worst = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.Error < b.Error || (a.Error == b.Error && a.Begin > b.Begin);
        });
        if (worst->End - worst->Begin < 2 || worst->Error <= 0) break;
        // Copied because *worst is overwritten with the lower part while the old end is still
        // needed. The push_back comes last since it may invalidate worst.
        const Box box = *worst;
        const size_t c = size_t(box.Channel);
        std::sort(bins.begin() + long(box.Begin), bins.begin() + long(box.End), [c](const Bin& a, const Bin& b) {
            return a.Colour[c] < b.Colour[c] || (a.Colour[c] == b.Colour[c] && a.Colour < b.Colour);
        });
        // Split at the weighted median, leaving at least one bin on each side.
        double total = 0;
        for (size_t i = box.Begin; i < box.End; ++i) total += bins[i].Count;
        double run = 0;
        size_t cut = box.Begin + 1;
        // Counts 5, 1, 1, 1 cut after the first bin, as 5 reaches half of 8. Counts 1, 1, 6 never
        // reach half before the loop ends, so the last bin stands alone.
        for (size_t i = box.Begin; i + 1 < box.End; ++i) {
            run += bins[i].Count;
            cut = i + 1;
            if (run >= total / 2) break;
        }
        *worst = Measure(bins, box.Begin, cut);
        boxes.push_back(Measure(bins, cut, box.End));
    }
    std::vector<std::array<float, 3>> means;
    for (const Box& box : boxes) {
        std::array<double, 3> sum{};
        double n = 0;
        for (size_t i = box.Begin; i < box.End; ++i) {
            for (size_t c = 0; c < 3; ++c) sum[c] += bins[i].Colour[c] * bins[i].Count;
            n += bins[i].Count;
        }
        means.push_back({float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)});
    }
    return means;
}

// Needs a non-empty table. Ties go to the lowest index.
size_t Nearest(const std::vector<std::array<float, 3>>& table, const std::array<float, 3>& colour) {
    size_t best = 0;
    float bestDistance = Distance(table[0], colour);
    for (size_t i = 1; i < table.size(); ++i) {
        const float d = Distance(table[i], colour);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Each round assigns every bin to its nearest entry, then moves the entries to the weighted means.
// The table changes only after the whole pass, so all bins are compared with the same colours.
void Refine(const std::vector<Bin>& bins, std::vector<std::array<float, 3>>& table) {
    for (int round = 0; round < kRefineRounds; ++round) {
        std::vector<std::array<double, 4>> sums(table.size(), {0, 0, 0, 0});
        for (const Bin& bin : bins) {
            auto& s = sums[Nearest(table, bin.Colour)];
            for (size_t c = 0; c < 3; ++c) s[c] += bin.Colour[c] * bin.Count;
            s[3] += bin.Count;
        }
        for (size_t i = 0; i < table.size(); ++i) {
            // An entry that attracted no bins keeps its colour, which also avoids dividing by
            // zero.
            if (sums[i][3] > 0) {
                for (size_t c = 0; c < 3; ++c) table[i][c] = float(sums[i][c] / sums[i][3]);
            }
        }
    }
}

// Clamping comes first so that the cast cannot wrap.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

}  // namespace

Quantized Quantize(std::span<const RgbaImage> frames, int tableSize, Dither dither) {
    std::vector<Bin> bins = Histogram(frames);
    const size_t colours = size_t(tableSize) - 1;
    std::vector<std::array<float, 3>> table;
    // With few enough bins each gets its own entry. If nothing was drawn, the table stays empty.
    if (bins.size() <= colours) {
        for (const Bin& bin : bins) table.push_back(bin.Colour);
    } else if (!bins.empty()) {
        table = MedianCut(bins, colours);
        Refine(bins, table);
    }
    // Entries hold the exact bytes the file will carry, so that mapping sees what is shown.
    for (auto& entry : table) {
        for (float& c : entry) c = float(ToByte(c));
    }

    Quantized out;
    out.Table.assign(size_t(tableSize), Rgb{0, 0, 0});
    out.Table[kTransparentIndex] = {255, 255, 255};
    for (size_t i = 0; i < table.size(); ++i) {
        out.Table[i + 1] = {ToByte(table[i][0]), ToByte(table[i][1]), ToByte(table[i][2])};
    }

    // Keys are colours rounded to bytes. While dithering, the first colour to reach a key settles
    // the index for later ones that round alike.
    std::unordered_map<uint32_t, uint8_t> memo;
    const auto indexOf = [&](const std::array<float, 3>& colour) -> uint8_t {
        if (table.empty()) return kTransparentIndex;
        const uint32_t key = (uint32_t(ToByte(colour[0])) << 16) | (uint32_t(ToByte(colour[1])) << 8) | ToByte(colour[2]);
        const auto found = memo.find(key);
        if (found != memo.end()) return found->second;
        const uint8_t index = static_cast<uint8_t>(Nearest(table, colour) + 1);
        memo.emplace(key, index);
        return index;
    };

    for (const RgbaImage& f : frames) {
        std::vector<uint8_t> indices(f.Pixels.size(), kTransparentIndex);
        // Floyd-Steinberg error of the current and the next row, with one guard column each side.
        const size_t w = size_t(f.WidthPx);
        // Two rows take turns by the parity of y. The guards let x - 1 and x + 1 be written at the
        // row's ends without a check.
        std::vector<std::array<float, 3>> error(2 * (w + 2), {0, 0, 0});
        for (int32_t y = 0; y < f.HeightPx; ++y) {
            auto* here = &error[(size_t(y) % 2) * (w + 2) + 1];
            auto* next = &error[(size_t(y + 1) % 2) * (w + 2) + 1];
            // This row still holds errors from an earlier line and must be cleared before new ones
            // are added.
            std::fill(next - 1, next + w + 1, std::array<float, 3>{0, 0, 0});
            for (int32_t x = 0; x < f.WidthPx; ++x) {
                const Pixel& p = f.At(x, y);
                // Any error carried to an undrawn pixel is dropped here.
                if (p.A < kOpaqueCoverage) continue;
                std::array<float, 3> colour = {float(p.R), float(p.G), float(p.B)};
                if (dither == Dither::FloydSteinberg) {
                    for (size_t c = 0; c < 3; ++c) colour[c] = std::clamp(colour[c] + here[x][c], 0.0f, 255.0f);
                }
                const uint8_t index = indexOf(colour);
                indices[size_t(y) * w + size_t(x)] = index;
                if (dither != Dither::FloydSteinberg) continue;
                for (size_t c = 0; c < 3; ++c) {
                    // The - 1 undoes the shift for entry 0. An error of 16 passes 7 right, 3
                    // down-left, 5 down and 1 down-right, so nothing is lost between them.
                    const float e = colour[c] - table[index - 1u][c];
                    here[x + 1][c] += e * 7 / 16;
                    next[x - 1][c] += e * 3 / 16;
                    next[x][c] += e * 5 / 16;
                    next[x + 1][c] += e * 1 / 16;
                }
            }
        }
        out.Indices.push_back(std::move(indices));
    }
    return out;
}

}  // namespace quillmere::samples
