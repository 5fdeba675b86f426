// SPDX-License-Identifier: MIT
// Decoding one noisy GIF frame: our decoder and picture loader beside giflib and stb_image, and our
// decoder on one thread beside the same image split at its clear codes, in rotated rounds.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gif/lzw_decoder.h"
#include "gif/lzw_encoder.h"
#include "gif/lzw_split_decoder.h"
#include "platform/gdi.h"
#include "platform/picture.h"
#include "platform/workers/worker_pool.h"
#include "support/giflib_memory.h"
#include "support/noise_image.h"
#include "support/rotated_rounds.h"
#include "support/stb_image_gif.h"

namespace {

using namespace quillmere;

// One-image GIF89a of a noise frame. With indexPalette the colour table is the frame strip's
// (entry i is blue i), as the frame builder hands frames to the picture loader.
struct Frame {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Gif;
    size_t DataOffset = 0;  // the LZW minimum code size byte
    // Encoded size over pixel count, from the minimum code size byte on; the headers, the colour
    // table and the two closing bytes are left out.
    double BytesPerPixel = 0;
};

// Low byte first, as GIF stores its numbers: 1920 is 0x0780 and goes out as 0x80, 0x07. Values
// must lie in 0 to 65535, since higher bits are dropped.
void PutU16(std::vector<uint8_t>& out, int32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Writes the file front to back in the order GIF prescribes. The seed is fixed, so the same size
// gives the same noise in every run.
Frame MakeFrame(int32_t width, int32_t height, bool indexPalette) {
    const bench::NoiseImage image = bench::MakeNoiseImage(width, height, 20240101);
    Frame frame{width, height, {'G', 'I', 'F', '8', '9', 'a'}, 0, 0};
    std::vector<uint8_t>& gif = frame.Gif;
    PutU16(gif, width);
    PutU16(gif, height);
    // 0xF7 announces a global colour table of 256 entries; the zeros are the background index and
    // the aspect ratio.
    gif.insert(gif.end(), {0xF7, 0, 0});
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t rgb = indexPalette ? i : image.Palette[i];
        // Red, green, blue, the order of a GIF colour table. With indexPalette, entry 200 becomes
        // 0, 0, 200.
        gif.insert(gif.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
    }
    // The image descriptor: its marker, left and top at 0, the full size, and a flag byte of 0 for
    // no local colour table and no interlacing.
    gif.push_back(0x2C);
    PutU16(gif, 0);
    PutU16(gif, 0);
    PutU16(gif, width);
    PutU16(gif, height);
    gif.push_back(0);
    // This is 791 for every size: 6 bytes of signature, 7 of screen descriptor, 768 of colours and
    // 10 of image descriptor.
    frame.DataOffset = gif.size();
    gif.push_back(gif::kDefaultMinCodeSize);
    // The encoder writes from the offset given and returns where its data ends; resizing to that
    // makes the closing bytes follow the data directly.
    gif.resize(gif::EncodeImageData(image.Indices, gif, gif.size()));
    frame.BytesPerPixel = double(gif.size() - frame.DataOffset) / (double(width) * height);
    // The empty block that ends the image data, then the GIF trailer. They come after the ratio
    // above is taken, so they do not count in it.
    gif.insert(gif.end(), {0, 0x3B});
    return frame;
}

// Builds each frame at its first request and keeps it for the whole run. References stay valid
// while further sizes are added, because a std::map does not move its elements.
const Frame& CachedFrame(int32_t width, int32_t height, bool indexPalette = false) {
    static std::map<std::tuple<int32_t, int32_t, bool>, Frame> frames;
    auto [it, inserted] = frames.try_emplace({width, height, indexPalette});
    if (inserted) it->second = MakeFrame(width, height, indexPalette);
    return it->second;
}

void SetCounters(benchmark::State& state, const Frame& frame) {
    const double pixels = double(frame.Width) * frame.Height;
    // The flags multiply the pixels by the iterations, divide by the time and invert, which leaves
    // seconds per pixel. An iteration of 2 ms on 1920x1080, 2,073,600 pixels, shows about 0.96 ns.
    state.counters["time_per_px"] = benchmark::Counter(
        pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["gif_bytes_per_px"] = frame.BytesPerPixel;
    state.SetItemsProcessed(state.iterations() * int64_t(pixels));
}

void DecodeGifImageData(benchmark::State& state, int32_t width, int32_t height) {
    const Frame& frame = CachedFrame(width, height);
    // One byte per pixel, allocated once outside the loop so that only the decoding is timed.
    std::vector<uint8_t> pixels(size_t(frame.Width) * size_t(frame.Height));
    const gif::IndexTarget target{pixels.data(), frame.Width, frame.Width, frame.Height};
    // From the minimum code size byte to the end of the file, closing bytes included.
    const std::span<const uint8_t> data = std::span(frame.Gif).subspan(frame.DataOffset);
    for (auto _ : state) {
        const gif::GifDecodeResult result = gif::DecodeGifImageData(data, false, target);
        benchmark::DoNotOptimize(result);
        // Makes the compiler treat the pixels as read, so the writes to them cannot be dropped.
        benchmark::ClobberMemory();
    }
    SetCounters(state, frame);
}

// The image split at its clear codes and decoded on `threads` threads of the pool (0: one per
// core), as the frame builder passes them.
void DecodeSplit(benchmark::State& state, int32_t width, int32_t height, size_t threads) {
    const Frame& frame = CachedFrame(width, height);
    // Resolved before the loop, so the decoder gets an actual thread count and never the 0.
    if (threads == 0) threads = size_t(platform::MachineWorkerCount());
    std::vector<uint8_t> pixels(size_t(frame.Width) * size_t(frame.Height));
    const gif::IndexTarget target{pixels.data(), frame.Width, frame.Width, frame.Height};
    const std::span<const uint8_t> data = std::span(frame.Gif).subspan(frame.DataOffset);
    const gif::JobRunner run = [](size_t workers, size_t jobs, const std::function<void(size_t)>& job) {
        // Waits here, so the runner does not return to the decoder while its jobs are still
        // pending.
        return platform::ParallelJobs(workers, jobs, job).Wait();
    };
    for (auto _ : state) {
        const gif::GifDecodeResult result = gif::DecodeGifImageDataSplit(data, false, target, threads, run);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    SetCounters(state, frame);
}

// The scan that finds the pieces, alone, with the data gathered for it, into as many pieces as on
// all threads.
void ScanPieces(benchmark::State& state, int32_t width, int32_t height) {
    const Frame& frame = CachedFrame(width, height);
    const uint64_t pixels = uint64_t(frame.Width) * uint64_t(frame.Height);
    const std::span<const uint8_t> data = std::span(frame.Gif).subspan(frame.DataOffset);
    const gif::SplitLimits limits;
    // The cap by pixels is applied last and wins over both lower bounds. If the threads asked for
    // 32 pieces but the image held only 10 times MinPiecePixels, the count would be 10.
    const size_t pieceCount = std::min<uint64_t>(
        std::max(limits.MinPieces, size_t(platform::MachineWorkerCount()) * limits.PiecesPerThread),
        pixels / limits.MinPiecePixels);
    std::vector<uint8_t> gathered(data.size() + 8);
    for (auto _ : state) {
        // Gathering is repeated in every iteration and is part of the time, since the scan works
        // on the pieces it yields.
        std::optional<gif::LzwPieces> pieces = gif::GatherLzwPieces(data, pixels, pieceCount, gathered.data());
        const bool flawless = gif::ScanLzwPieces(*pieces);
        benchmark::DoNotOptimize(flawless);
    }
    SetCounters(state, frame);
}

// What the frame builder does per frame: bytes to picture, picture rendered into the 8-bit strip.
void PictureRenderToIndices(benchmark::State& state, int32_t width, int32_t height) {
    using namespace quillmere::platform;
    // The variant with the index palette, whose colours match the strip's table set below entry
    // for entry.
    const Frame& frame = CachedFrame(width, height, true);
    BITMAPINFO info;
    info.bmiHeader.biWidth = frame.Width;
    info.bmiHeader.biHeight = frame.Height;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biClrUsed = 256;
    // Entry i is blue i, so each picture colour has an exact match in the strip at its own index.
    for (uint32_t i = 0; i < 256; ++i) info.bmiColors[i] = i;
    const HDC screen = GetDC(HWND{});
    const HDC strip = CreateCompatibleDC(screen);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, HandleValue{}, 0);
    // The screen DC was needed only to create the memory DC and the bitmap, so it goes back before
    // the timing starts.
    ReleaseDC(HWND{}, screen);
    // The DC's former bitmap is kept so that it can be put back at the end; GDI does not delete a
    // bitmap that is still selected into a DC.
    const HGDIOBJ old = SelectObject(strip, bitmap);
    for (auto _ : state) {
        // A new picture in each iteration, so reading the bytes is timed along with the drawing.
        const auto picture = PictureFromBytes(frame.Gif, int32_t(frame.Gif.size()));
        // Picture coordinates run upwards, so the source starts at the full height and has a
        // negative extent; that draws the image upright.
        const bool drawn =
            picture->Render(strip, 0, 0, frame.Width, frame.Height, 0, picture->Height(),
                            picture->Width(), -picture->Height(), nullptr);
        benchmark::DoNotOptimize(drawn);
        benchmark::ClobberMemory();
    }
    SelectObject(strip, old);
    DeleteObject(bitmap);
    DeleteDC(strip);
    SetCounters(state, frame);
}

void GiflibGetLine(benchmark::State& state, int32_t width, int32_t height) {
    const Frame& frame = CachedFrame(width, height);
    std::vector<uint8_t> pixels(size_t(frame.Width) * size_t(frame.Height));
    for (auto _ : state) {
        // Created anew in each pass, so that every open reads from the start of the file.
        bench::GiflibMemoryInput input{frame.Gif};
        int error = 0;
        GifFileType* file = bench::OpenGiflibFromMemory(input, &error);
        GifRecordType record;
        // giflib reads strictly in sequence, so the record type must be taken before the
        // descriptor. MakeFrame puts the image directly after the colour table, so one record is
        // enough and there are no extensions to skip.
        DGifGetRecordType(file, &record);
        DGifGetImageDesc(file);
        for (int32_t y = 0; y < frame.Height; ++y) {
            DGifGetLine(file, pixels.data() + size_t(y) * size_t(frame.Width), frame.Width);
        }
        DGifCloseFile(file, &error);
        benchmark::ClobberMemory();
    }
    SetCounters(state, frame);
}

// stb_image gives RGBA pixels, so it does a little more than the others.
void StbImageLoad(benchmark::State& state, int32_t width, int32_t height) {
    const Frame& frame = CachedFrame(width, height);
    for (auto _ : state) {
        int decodedWidth = 0;
        int decodedHeight = 0;
        int channels = 0;
        // Allocating the RGBA pixels, and freeing them below, falls within the time, unlike the
        // reused buffers of the two decoders that write indices.
        stbi_uc* rgba = stbi_load_from_memory(frame.Gif.data(), int(frame.Gif.size()), &decodedWidth,
                                              &decodedHeight, &channels, 4);
        benchmark::DoNotOptimize(rgba);
        stbi_image_free(rgba);
    }
    SetCounters(state, frame);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RotatedRounds rounds;
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{480, 270}, std::pair{32, 32}}) {
        // Binds a size to a benchmark function. Everything is captured by value, so the closure
        // does not depend on the loop's variables.
        const auto on = [width, height](const char* name, void (*fn)(benchmark::State&, int32_t, int32_t)) {
            return bench::Peer{name, [fn, width, height](benchmark::State& state) { fn(state, width, height); }};
        };
        const std::string group = "Decode/" + std::to_string(width) + "x" + std::to_string(height);
        rounds.AddGroup(group,
                        {on("quillmere-image-data", DecodeGifImageData),
                         on("quillmere-picture-to-indices", PictureRenderToIndices),
                         on("giflib-DGifGetLine", GiflibGetLine), on("stb_image-rgba", StbImageLoad)},
                        bench::RoundOptions{5, 0, benchmark::kMicrosecond});
        // substr(7) drops "Decode/" and leaves the size, such as 1920x1080. The two peer names
        // must match those given to AddGroup.
        rounds.AddRatio("decode " + group.substr(7) + ": giflib / quillmere image data", group,
                        "giflib-DGifGetLine", "quillmere-image-data");
        rounds.AddRatio("decode " + group.substr(7) + ": giflib / quillmere picture to indices", group,
                        "giflib-DGifGetLine", "quillmere-picture-to-indices");
    }
    // One image split at its clear codes, beside the decode on one thread: at 1080p, and at
    // 512 x 512, the smallest image that is split.
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{512, 512}}) {
        const auto split = [width, height](const char* name, size_t threads) {
            return bench::Peer{name, [=](benchmark::State& state) { DecodeSplit(state, width, height, threads); }};
        };
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string group = "DecodeSplit/" + size;
        rounds.AddGroup(group,
                        {bench::Peer{"sequential", [=](benchmark::State& state) { DecodeGifImageData(state, width, height); }},
                         split("split-2-threads", 2), split("split-4-threads", 4), split("split-all-threads", 0),
                         bench::Peer{"scan-alone", [=](benchmark::State& state) { ScanPieces(state, width, height); }}},
                        bench::RoundOptions{5, 0, benchmark::kMicrosecond});
        // Here the sequential decode is the divisor, so a figure below 1 means less time than one
        // thread takes; for scan-alone it is the scan's share of that decode.
        for (const char* peer : {"split-2-threads", "split-4-threads", "split-all-threads", "scan-alone"}) {
            rounds.AddRatio("decode " + size + ": " + peer + " / sequential", group, peer, "sequential");
        }
    }
    rounds.RunAndReport();
    benchmark::Shutdown();
    return 0;
}
