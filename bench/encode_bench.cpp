// SPDX-License-Identifier: MIT
// LZW encoding of one noisy frame: our encoder beside giflib's, in rotated rounds, with the
// size of what each writes.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <string>
#include <utility>
#include <vector>

#include "gif/lzw_encoder.h"
#include "support/noise_image.h"
#include "support/rotated_rounds.h"

namespace {

using namespace quillmere;

// Makes each size once. Adding a new size may move the stored images, so a reference holds only
// until then; each benchmark asks once and uses its image within its own run.
const bench::NoiseImage& Image(int32_t width, int32_t height) {
    static std::vector<bench::NoiseImage> images;
    for (const bench::NoiseImage& image : images) {
        if (image.Width == width && image.Height == height) return image;
    }
    images.push_back(bench::MakeNoiseImage(width, height, 20240101));
    return images.back();
}

// The byte count is that of the last iteration; each iteration encodes the same image.
void SetCounters(benchmark::State& state, const bench::NoiseImage& image, size_t bytes) {
    const double pixels = double(image.Width) * image.Height;
    state.counters["bytes"] = double(bytes);
    state.counters["time_per_px"] = benchmark::Counter(
        pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The image data as the frame export writes it, into a fresh buffer as each export does.
void EncodeQuillmere(benchmark::State& state, int32_t width, int32_t height) {
    const bench::NoiseImage& image = Image(width, height);
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> output;
        // Encoding starts at offset 0, so the end offset returned is also the number of bytes
        // written.
        bytes = gif::EncodeImageData(image.Indices, output, 0);
        benchmark::DoNotOptimize(output.data());
    }
    SetCounters(state, image, bytes);
}

// giflib's write callback: UserData is the vector passed to EGifOpen. Returning the full count
// reports success, as giflib takes a short count for a write error.
int AppendToVector(GifFileType* file, const GifByteType* data, int count) {
    auto* output = static_cast<std::vector<uint8_t>*>(file->UserData);
    output->insert(output->end(), data, data + count);
    return count;
}

// A whole one-image GIF through giflib's encoder; its head and table are under 1 KiB of it.
void EncodeGiflib(benchmark::State& state, int32_t width, int32_t height) {
    const bench::NoiseImage& image = Image(width, height);
    std::vector<GifColorType> colours(256);
    for (size_t i = 0; i < 256; ++i) {
        // Palette entries hold red in bits 16 to 23, green in 8 to 15 and blue in the low byte.
        colours[i] = GifColorType{uint8_t(image.Palette[i] >> 16), uint8_t(image.Palette[i] >> 8),
                                  uint8_t(image.Palette[i])};
    }
    // A copy, because EGifPutLine takes a pointer to non-const pixels; it is made once, outside
    // the timing.
    std::vector<GifPixelType> pixels(image.Indices.begin(), image.Indices.end());
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> output;
        int error = 0;
        GifFileType* file = EGifOpen(&output, AppendToVector, &error);
        ColorMapObject* map = GifMakeMapObject(256, colours.data());
        // giflib needs this order: screen, image descriptor, pixels. The chain stops at the first
        // failure. All rows go in one call, and 1920 * 1080 = 2,073,600 fits its int length.
        bool ok = file && map && EGifPutScreenDesc(file, width, height, 8, 0, map) == GIF_OK &&
                  EGifPutImageDesc(file, 0, 0, width, height, false, nullptr) == GIF_OK &&
                  EGifPutLine(file, pixels.data(), width * height) == GIF_OK;
        // The screen descriptor keeps its own copy of the map, so this one is freed whether or not
        // the calls succeeded.
        GifFreeMapObject(map);
        // The earlier result is tested last, so an opened file is closed even after a failure.
        ok = file && EGifCloseFile(file, &error) == GIF_OK && ok;
        if (!ok) state.SkipWithError("giflib failed");
        // Read after the close, which writes the end of the file.
        bytes = output.size();
        benchmark::DoNotOptimize(output.data());
    }
    SetCounters(state, image, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RotatedRounds rounds;
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{480, 270}}) {
        const auto on = [width, height](const char* name,
                                        void (*fn)(benchmark::State&, int32_t, int32_t)) {
            // Captured by value, so each peer keeps its own function and size after the loop has
            // moved on.
            return bench::Peer{name, [fn, width, height](benchmark::State& state) { fn(state, width, height); }};
        };
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string group = "Encode/" + size;
        rounds.AddGroup(group, {on("quillmere", EncodeQuillmere), on("giflib", EncodeGiflib)},
                        bench::RoundOptions{5, 0, benchmark::kMillisecond});
        // Only the 1920x1080 ratio carries the goal of 2.0; the smaller size gets 0.0.
        rounds.AddRatio("encode " + size + ": giflib / quillmere", group, "giflib", "quillmere",
                        bench::Goal{width == 1920 ? 2.0 : 0.0, true});
        rounds.AddCounter("encode " + size + ": quillmere's image data bytes", group, "quillmere", "bytes");
        rounds.AddCounter("encode " + size + ": giflib's whole file bytes", group, "giflib", "bytes");
    }
    rounds.RunAndReport();
    benchmark::Shutdown();
    return 0;
}
