// SPDX-License-Identifier: MIT
// Loading, first-frame, memory, paint and timer-tick costs of the control, side by side with
// giflib (with straightforward disposal compositing) and stb_image, on files made here. Peers
// take turns within every round; each load and first frame starts from a fresh control.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <thread>
#include <chrono>
#include <new>
#include <string>
#include <vector>


#include "control/ucAniGIF.h"
#include "platform/workers/worker_pool.h"
#include "support/animation_maker.h"
#include "support/control_stage.h"
#include "support/giflib_composite.h"
#include "support/giflib_memory.h"
#include "support/rotated_rounds.h"
#include "support/stb_image_gif.h"

// ---- Allocation counting: every operator new of the process goes through here --------------

namespace {
uint64_t gAllocations = 0;
uint64_t gAllocatedBytes = 0;

void* CountedAlloc(size_t bytes, size_t alignment) {
    ++gAllocations;
    gAllocatedBytes += bytes;
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment)
                  : std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(size_t bytes) { return CountedAlloc(bytes, 0); }
void* operator new[](size_t bytes) { return CountedAlloc(bytes, 0); }
void* operator new(size_t bytes, std::align_val_t a) { return CountedAlloc(bytes, size_t(a)); }
void* operator new[](size_t bytes, std::align_val_t a) { return CountedAlloc(bytes, size_t(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using quillmere::ucAniGIF;
using quillmere::bench::GiflibLoadAndComposite;
using quillmere::bench::GiflibMemoryInput;
using quillmere::bench::OpenGiflibFromMemory;
namespace made = quillmere::bench;

// ---- The files -------------------------------------------------------------------------------

struct BenchFile {
    std::string Name;
    int32_t WidthPx = 0;
    int32_t HeightPx = 0;
    std::vector<uint8_t> Gif;
    std::vector<uint8_t> StbGif;  // the same frames with disposal 3 written as 1
};

enum FileId { kIcon, kSprites, kFullHd, kInterlaced, kManyFrames, kFileCount };

const BenchFile& File(int id) {
    static std::vector<BenchFile> files = [] {
        std::vector<BenchFile> list;
        const auto add = [&](std::string name, const made::MadeAnimation& animation) {
            list.push_back(BenchFile{std::move(name), animation.WidthPx, animation.HeightPx,
                                      made::EncodeGif(animation),
                                      made::EncodeGif(made::WithoutRestorePrevious(animation))});
        };
        add("32x32", made::IconAnimation());
        add("480x270", made::SpriteAnimation());
        add("1920x1080", made::FullHdAnimation());
        add("640x480-interlaced", made::InterlacedAnimation());
        add("100x100x1000", made::ManyFramesAnimation());
        return list;
    }();
    return files[size_t(id)];
}

// The first frames of the 1920x1080 file with one index transparent in each, so that the canvas
// has a mask and a paint goes through it.
const BenchFile& MaskedFullHdFile() {
    static const BenchFile file = [] {
        const made::MadeAnimation animation = made::FullHdTransparentAnimation();
        return BenchFile{"1920x1080 with transparency", animation.WidthPx, animation.HeightPx,
                         made::EncodeGif(animation), {}};
    }();
    return file;
}

// Live heap bytes (malloc and operator new alike, mapped blocks included).
uint64_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// ---- The control in a headless container -----------------------------------------------------

struct Stage : quillmere::bench::ControlStage {
    explicit Stage(const BenchFile& file) : ControlStage(file.WidthPx, file.HeightPx) {}
};

// Times one call of measure per iteration, each on a control placed just before (untimed) and
// bytes copied into fresh memory just before (untimed), as a user's first load meets them.
template <class Measure>
void TimeInFreshControl(benchmark::State& state, const BenchFile& file, int32_t delayAnimation,
                        int32_t workers, Measure measure) {
    std::optional<Stage> stage;
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        state.PauseTiming();
        quillmere::bench::StageFresh(stage, bytes, file, delayAnimation);
        stage->Control.SetDecodeWorkers(workers);
        state.ResumeTiming();
        measure(*stage, bytes);
    }
}

void LoadQuillmere(benchmark::State& state, int id, int32_t workers) {
    const BenchFile& file = File(id);
    bool loaded = true;
    TimeInFreshControl(state, file, 0, workers, [&](Stage& stage, const std::vector<uint8_t>& bytes) {
        loaded = stage.Control.LoadAnimatedGIF_Array(bytes) == quillmere::host::kTrue16 && loaded;
    });
    if (!loaded) state.SkipWithError("the control did not load the file");
}

// ---- giflib: DGifSlurp, then every frame composited to RGBA by its disposal ---------------

void LoadGiflib(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    for (auto _ : state) {
        if (GiflibLoadAndComposite(file.Gif) == 0) state.SkipWithError("giflib failed");
    }
}

// giflib's lazy path to the first frame: records up to the first image, its rows, its colours.
bool GiflibFirstFrame(const std::vector<uint8_t>& bytes) {
    GiflibMemoryInput input{bytes};
    int error = 0;
    GifFileType* gif = OpenGiflibFromMemory(input, &error);
    if (!gif) return false;
    bool shown = false;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (!shown && DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif, &code, &extension) != GIF_OK) break;
            while (extension && DGifGetExtensionNext(gif, &extension) == GIF_OK) {
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) break;
        const int width = gif->Image.Width;
        const int height = gif->Image.Height;
        const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
        uint32_t colours[256] = {};
        for (int c = 0; map && c < map->ColorCount && c < 256; ++c) {
            const GifColorType& rgb = map->Colors[c];
            colours[c] = 0xFF000000u | uint32_t(rgb.Blue) << 16 | uint32_t(rgb.Green) << 8 | rgb.Red;
        }
        std::vector<GifPixelType> row(static_cast<size_t>(width));
        std::vector<uint32_t> canvas(size_t(width) * size_t(height));
        shown = true;
        for (int y = 0; y < height && shown; ++y) {
            shown = DGifGetLine(gif, row.data(), width) == GIF_OK;
            for (int x = 0; x < width; ++x) canvas[size_t(y) * size_t(width) + size_t(x)] = colours[row[size_t(x)]];
        }
        benchmark::DoNotOptimize(canvas.data());
    }
    DGifCloseFile(gif, &error);
    return shown;
}

// ---- stb_image: every frame composited to RGBA and kept ------------------------------------

struct StbFrames {
    stbi_uc* Pixels = nullptr;
    int* Delays = nullptr;
    int Width = 0, Height = 0, Frames = 0;
    ~StbFrames() {
        stbi_image_free(Pixels);
        STBI_FREE(Delays);
    }
};

bool StbLoad(const std::vector<uint8_t>& bytes, StbFrames& out) {
    int components = 0;
    out.Pixels = stbi_load_gif_from_memory(bytes.data(), int(bytes.size()), &out.Delays, &out.Width,
                                           &out.Height, &out.Frames, &components, 4);
    return out.Pixels != nullptr;
}

void LoadStb(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    for (auto _ : state) {
        StbFrames frames;
        if (!StbLoad(file.StbGif, frames)) state.SkipWithError(stbi_failure_reason());
        benchmark::DoNotOptimize(frames.Pixels);
    }
}

// ---- First frame on screen: deferred decode, then one paint --------------------------------

void FirstFrameQuillmere(benchmark::State& state, int id, int32_t workers) {
    const BenchFile& file = File(id);
    bool shown = true;
    TimeInFreshControl(state, file, 1, workers, [&](Stage& stage, const std::vector<uint8_t>& bytes) {
        stage.Control.LoadAnimatedGIF_Array(bytes);
        stage.Site.PaintNow();
        shown = shown && stage.Control.CurrentFrame() == 1;
    });
    if (!shown) state.SkipWithError("frame 1 is not shown");
}

// The longest time the host's loop spends in one timer callback from the load until playback
// runs: the deferred tick waits there for the frames that the threads have not finished (all of
// them on the host's thread alone). Real time passes between the callbacks as the virtual clock
// says, so that the threads get the time a real loop would give them; the figure is the longest
// callback of the round's loads.
void LongestCallbackQuillmere(benchmark::State& state, int id, int32_t workers) {
    constexpr int kCallbacks = 4;  // the deferred tick and the first ticks of playback
    const BenchFile& file = File(id);
    std::optional<Stage> stage;
    std::vector<uint8_t> bytes;
    double longestMs = 0;
    bool built = true;
    for (auto _ : state) {
        state.PauseTiming();
        quillmere::bench::StageFresh(stage, bytes, file, 1);
        stage->Control.SetDecodeWorkers(workers);
        stage->Control.LoadAnimatedGIF_Array(bytes);
        stage->Site.PaintNow();
        const auto shown = std::chrono::steady_clock::now();  // virtual time 0
        for (int k = 0; k < kCallbacks && !stage->Loop.ArmLog().empty(); ++k) {
            const auto& arm = stage->Loop.ArmLog().back();
            std::this_thread::sleep_until(shown + std::chrono::milliseconds(arm.AtMs + arm.IntervalMs));
            const auto start = std::chrono::steady_clock::now();
            if (!stage->Loop.AdvanceToNextTimer()) break;
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
            longestMs = std::max(longestMs, spent.count());
        }
        built = built && stage->Control.Movie().GifBytes().empty();
        state.ResumeTiming();
    }
    stage.reset();
    if (!built) state.SkipWithError("the deferred tick did not build the frames");
    state.counters["LongestCallbackMs"] = longestMs;
}

void FirstFrameGiflib(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    for (auto _ : state) {
        if (!GiflibFirstFrame(file.Gif)) state.SkipWithError("giflib failed");
    }
}

// stb_image's single-image load decodes the first frame only, to RGBA.
void FirstFrameStb(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    for (auto _ : state) {
        int width = 0, height = 0, components = 0;
        stbi_uc* rgba = stbi_load_from_memory(file.StbGif.data(), int(file.StbGif.size()), &width,
                                              &height, &components, 4);
        if (!rgba) state.SkipWithError(stbi_failure_reason());
        benchmark::DoNotOptimize(rgba);
        stbi_image_free(rgba);
    }
}

// ---- Memory held once every frame is built ---------------------------------------------------

uint64_t SurfaceBytes(const quillmere::movie::Movie& record) {
    uint64_t total = 0;
    for (const quillmere::platform::HBITMAP bitmap :
         {record.FramesBitmap(), record.CanvasBitmap(), record.MaskBitmap()}) {
        if (!bitmap) continue;
        quillmere::platform::BITMAPINFO info{};
        quillmere::platform::GetDIBits(record.FramesDC(), bitmap, 0, 0, nullptr, &info,
                                       quillmere::platform::DIB_RGB_COLORS);
        total += info.bmiHeader.biSizeImage;
    }
    return total;
}

void MemoryHeld(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    uint64_t held = 0, surfaces = 0, stbHeld = 0;
    for (auto _ : state) {
        {
            Stage stage(file);
            stage.Control.SetDelayAnimation(0);
            const uint64_t before = HeapInUse();
            stage.Control.LoadAnimatedGIF_Array(file.Gif);
            held = HeapInUse() - before;
            surfaces = SurfaceBytes(stage.Control.Movie());
        }
        const uint64_t before = HeapInUse();
        StbFrames frames;
        if (!StbLoad(file.StbGif, frames)) state.SkipWithError(stbi_failure_reason());
        stbHeld = HeapInUse() - before;
    }
    state.counters["HeldBytes"] = double(held);
    state.counters["SurfaceBytes"] = double(surfaces);
    state.counters["HeldPerSurface"] = surfaces ? double(held) / double(surfaces) : 0;
    state.counters["StbHeldBytes"] = double(stbHeld);
    state.counters["HeldPerStb"] = stbHeld ? double(held) / double(stbHeld) : 0;
}

// ---- Paint of one canvas-mode frame at scale 1 -----------------------------------------------

// Counts the allocations of one paint after a first has warmed up, then times the paints.
void CountAndTimePaints(benchmark::State& state, Stage& stage) {
    stage.Site.PaintNow();
    const uint64_t allocationsBefore = gAllocations;
    stage.Site.PaintNow();
    const double allocations = double(gAllocations - allocationsBefore);
    state.counters["AllocationsPerPaint"] = allocations;
    for (auto _ : state) {
        stage.Site.PaintNow();
        benchmark::ClobberMemory();
    }
}

// The host's paint: its background fill under the control, then the control's paint of frame 2
// (reached by a step, so that the animation stands still; the step composed it, or for a frame
// that covers the screen opaquely the first paint brought the canvas up to it, and the paint
// copies the canvas, through its mask where there is one). The frame drawn from the strip while
// the animation plays is measured in the timer ticks with their repaint.
void PaintQuillmere(benchmark::State& state, const BenchFile& file) {
    Stage stage(file);
    stage.Control.SetDelayAnimation(0);
    stage.Control.LoadAnimatedGIF_Array(file.Gif);
    stage.Control.SetAction(3);
    if (!stage.Control.Movie().CanvasBitmap()) state.SkipWithError("not in canvas mode");
    CountAndTimePaints(state, stage);
}

// The same paint with nothing loaded: the host's own share of a paint.
void PaintEmptyControl(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    Stage stage(file);
    CountAndTimePaints(state, stage);
}

// ---- Timer ticks -----------------------------------------------------------------------------

// Allocations made by `ticks` calls of tick(), counted outside the timed loop so that nothing of
// the benchmark library's own bookkeeping is in the count.
template <class Tick>
void CountTickAllocations(benchmark::State& state, Stage& stage, int ticks, Tick tick) {
    stage.ForgetRecords();
    const uint64_t allocationsBefore = gAllocations, bytesBefore = gAllocatedBytes;
    for (int i = 0; i < ticks; ++i) tick();
    const double allocations = double(gAllocations - allocationsBefore);
    const double bytes = double(gAllocatedBytes - bytesBefore);
    state.counters["AllocationsPerTick"] = allocations / ticks;
    state.counters["BytesPerTick"] = bytes / ticks;
    stage.ForgetRecords();
}

// Times calls of tick(), dropping the host's records now and then so that they stay small.
template <class Tick>
void TimeTicks(benchmark::State& state, Stage& stage, Tick tick) {
    uint32_t sinceClear = 0;
    for (auto _ : state) {
        tick();
        if (++sinceClear == 4096) {
            stage.ForgetRecords();
            sinceClear = 0;
        }
    }
}

// The tick itself, as the timer delivers it: the frame advance and the composition of the new
// frame onto the canvas, without the repaint that the host makes after it.
void TimerTick(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    Stage stage(file);
    stage.Control.SetDelayAnimation(0);
    stage.Control.LoadAnimatedGIF_Array(file.Gif);
    const auto window = stage.Container.Window();
    const auto timerId = reinterpret_cast<uintptr_t>(&stage.Control);
    const auto tick = [&] {
        stage.Control.OnAnimationTimer(window, quillmere::platform::WM_TIMER, timerId, 0);
    };
    for (int i = 0; i < 4096; ++i) tick();  // the host's records reach their working size
    CountTickAllocations(state, stage, 1000, tick);
    TimeTicks(state, stage, tick);
}

// A tick through the message loop, followed by the host's repaint of the new frame.
void TimerTickWithRepaint(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    Stage stage(file);
    stage.Control.SetDelayAnimation(0);
    stage.Control.LoadAnimatedGIF_Array(file.Gif);
    const auto tick = [&] {
        if (!stage.Loop.AdvanceToNextTimer()) state.SkipWithError("no timer armed");
    };
    for (int i = 0; i < 300; ++i) tick();
    CountTickAllocations(state, stage, 300, tick);
    TimeTicks(state, stage, tick);
}

// ---- The comparisons ---------------------------------------------------------------------------

using quillmere::bench::Peer;
using quillmere::bench::RotatedRounds;
using quillmere::bench::RoundOptions;
using quillmere::bench::Goal;

Peer On(const std::string& name, void (*fn)(benchmark::State&, int), int id) {
    return Peer{name, [fn, id](benchmark::State& state) { fn(state, id); }};
}

void RegisterAll(RotatedRounds& rounds) {
    const auto us = benchmark::kMicrosecond;
    const auto ms = benchmark::kMillisecond;
    const int32_t cores = quillmere::platform::MachineWorkerCount();
    const std::string many = "quillmere-threads:" + std::to_string(cores);
    const auto withWorkers = [](const std::string& name, void (*fn)(benchmark::State&, int, int32_t),
                                int id, int32_t workers) {
        return Peer{name, [fn, id, workers](benchmark::State& state) { fn(state, id, workers); }};
    };
    for (int id = 0; id < kFileCount; ++id) {
        const std::string f = File(id).Name;
        const std::string group = "Load/" + f;
        const bool large = id == kFullHd;
        rounds.AddGroup(group,
                        {withWorkers("quillmere-threads:1", LoadQuillmere, id, 1),
                         withWorkers(many, LoadQuillmere, id, cores),
                         withWorkers("quillmere-threads:default", LoadQuillmere, id, 0),
                         On("giflib+compositing", LoadGiflib, id), On("stb_image", LoadStb, id)},
                        RoundOptions{5, large ? 2 : 0, large ? ms : us});
        rounds.AddTime("load " + f + ", threads 1", group, "quillmere-threads:1", Goal{large ? 360.0 : 0, false});
        rounds.AddTime("load " + f + ", threads " + std::to_string(cores), group, many,
                       Goal{large ? 90.0 : 0, false});
        rounds.AddTime("load " + f + ", default threads", group, "quillmere-threads:default",
                       Goal{id == kIcon ? 8.0 : 0, false});
        rounds.AddRatio("load " + f + ": giflib+compositing / quillmere, threads 1", group,
                        "giflib+compositing", "quillmere-threads:1", Goal{large ? 4.0 : 0, true});
        rounds.AddRatio("load " + f + ": giflib+compositing / quillmere, threads " + std::to_string(cores),
                        group, "giflib+compositing", many, Goal{large ? 17.0 : 0, true});
        rounds.AddRatio("load " + f + ": stb_image / quillmere, threads " + std::to_string(cores), group,
                        "stb_image", many);
        rounds.AddRatio("load " + f + ": giflib+compositing / quillmere, default threads (one per core, "
                            "fewer for a small file; at most " + std::to_string(cores) + ")",
                        group, "giflib+compositing", "quillmere-threads:default");
    }
    for (int id = 0; id < kFileCount; ++id) {
        const std::string f = File(id).Name;
        const std::string group = "FirstFrame/" + f;
        const bool large = id == kFullHd;
        rounds.AddGroup(group,
                        {withWorkers("quillmere-threads:1", FirstFrameQuillmere, id, 1),
                         withWorkers(many, FirstFrameQuillmere, id, cores),
                         withWorkers("quillmere-threads:default", FirstFrameQuillmere, id, 0),
                         On("giflib-first-image", FirstFrameGiflib, id),
                         On("stb_image-first-image", FirstFrameStb, id)},
                        RoundOptions{5, large ? 5 : 0, large ? ms : us});
        const double goal = id == kFullHd ? 10.0 : id == kManyFrames ? 150.0 : id == kSprites ? 300.0 : 0;
        rounds.AddTime("first frame on screen " + f +
                           " (DelayAnimation 1, fresh control, fresh bytes), default threads",
                       group, "quillmere-threads:default", Goal{goal, false});
        rounds.AddTime("first frame on screen " + f + ", threads " + std::to_string(cores), group, many);
        rounds.AddTime("first frame on screen " + f + ", threads 1", group, "quillmere-threads:1");
        rounds.AddRatio("first frame " + f + ": quillmere / giflib's first image, threads " +
                            std::to_string(cores),
                        group, many, "giflib-first-image");
    }
    {
        const std::string group = "LongestCallback/1920x1080";
        rounds.AddGroup(group,
                        {withWorkers("quillmere-threads:1", LongestCallbackQuillmere, kFullHd, 1),
                         withWorkers(many, LongestCallbackQuillmere, kFullHd, cores)},
                        RoundOptions{5, 2, ms});
        rounds.AddCounter("host loop blocked in one callback by the deferred decode 1920x1080 (ms), threads " +
                              std::to_string(cores),
                          group, many, "LongestCallbackMs", Goal{50, false});
        rounds.AddCounter("host loop blocked in one callback by the deferred decode 1920x1080 (ms), threads 1",
                          group, "quillmere-threads:1", "LongestCallbackMs");
    }
    for (int id = kSprites; id < kFileCount; ++id) {
        const std::string f = File(id).Name;
        rounds.AddGroup("Memory/" + f, {On("quillmere", MemoryHeld, id)}, RoundOptions{5, 1, ms});
        rounds.AddCounter("memory " + f + ": held / (strip + canvas + mask)", "Memory/" + f,
                          "quillmere", "HeldPerSurface", Goal{1.05, false});
        rounds.AddCounter("memory " + f + ": held / stb_image held", "Memory/" + f, "quillmere",
                          "HeldPerStb", Goal{0.3, false});
    }
    for (int id : {kSprites, kFullHd}) {
        const std::string f = File(id).Name;
        const size_t frameBytes = size_t(File(id).WidthPx) * size_t(File(id).HeightPx) * 4;
        const std::string group = "Paint/" + f;
        const auto paintOf = [](const std::string& name, const BenchFile& painted) {
            return Peer{name, [&painted](benchmark::State& state) { PaintQuillmere(state, painted); }};
        };
        std::vector<Peer> peers = {paintOf("quillmere", File(id)), On("empty-control", PaintEmptyControl, id),
                                   Peer{"memcpy-32bit-frame", [frameBytes](benchmark::State& state) {
                                            quillmere::bench::MemcpyBaseline(state, frameBytes);
                                        }}};
        if (id == kFullHd) peers.push_back(paintOf("quillmere-masked", MaskedFullHdFile()));
        rounds.AddGroup(group, std::move(peers), RoundOptions{5, 0, us});
        rounds.AddTime("paint " + f + ": memcpy of one 32-bit frame (baseline)", group,
                       "memcpy-32bit-frame");
        rounds.AddTime("paint " + f + ": host paint (background fill + control)", group, "quillmere");
        rounds.AddRatio("paint " + f + ": (host paint - empty-control paint) / memcpy", group,
                        "quillmere", "memcpy-32bit-frame", Goal{id == kFullHd ? 2.5 : 3.0, false},
                        "empty-control");
        if (id == kFullHd) {
            rounds.AddTime("paint " + f + " through the mask: host paint", group, "quillmere-masked");
            rounds.AddRatio("paint " + f + " through the mask: (host paint - empty-control paint) / memcpy",
                            group, "quillmere-masked", "memcpy-32bit-frame", Goal{3.0, false},
                            "empty-control");
        }
        rounds.AddCounter("paint " + f + ": allocations per paint of frame 2", group, "quillmere",
                          "AllocationsPerPaint");
    }
    for (int id = 0; id < kFileCount; ++id) {
        const std::string f = File(id).Name;
        rounds.AddGroup("Tick/" + f, {On("quillmere", TimerTick, id)}, RoundOptions{5, 0, us});
        rounds.AddGroup("Tick+repaint/" + f, {On("quillmere", TimerTickWithRepaint, id)},
                        RoundOptions{5, 0, us});
        rounds.AddTime("tick + compose + paint " + f, "Tick+repaint/" + f, "quillmere",
                       Goal{id == kFullHd ? 1500.0 : 0.0, false});
        rounds.AddCounter("tick " + f + ": allocations per tick", "Tick/" + f, "quillmere",
                          "AllocationsPerTick");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("stb_image rejects disposal 3, so it reads the 480x270 file with every disposal 3 "
                "written as 1.\n");
    RotatedRounds rounds;
    RegisterAll(rounds);
    rounds.RunAndReport();
    benchmark::Shutdown();
    return 0;
}
