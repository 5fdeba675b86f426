// Loading, first-frame, memory, paint and timer-tick costs of the control, side by side with
// giflib (with straightforward disposal compositing) and stb_image, on files made here.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wtype-limits"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "control/ucAniGIF.h"
#include "host/headless/headless_host.h"
#include "support/animation_maker.h"
#include "support/giflib_memory.h"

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
using quillmere::bench::GiflibMemoryInput;
using quillmere::bench::OpenGiflibFromMemory;
using quillmere::host::headless::HeadlessContainer;
using quillmere::host::headless::HeadlessSite;
using quillmere::host::headless::VirtualClockLoop;
namespace made = quillmere::bench;

// ---- The files -------------------------------------------------------------------------------

struct BenchFile {
    std::string Name;
    int32_t WidthPx = 0;
    int32_t HeightPx = 0;
    std::vector<uint8_t> Gif;
    std::vector<uint8_t> StbGif;  // the same frames with disposal 3 written as 1
};

enum FileId { kIcon, kSprites, kFullHd, kFileCount };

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
        return list;
    }();
    return files[size_t(id)];
}

// Live heap bytes (malloc and operator new alike, mapped blocks included).
uint64_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// ---- The control in a headless container -----------------------------------------------------

struct Stage {
    VirtualClockLoop Loop;
    HeadlessContainer Container;
    ucAniGIF& Control;
    HeadlessSite& Site;
    explicit Stage(const BenchFile& file)
        : Container(Loop, file.WidthPx, file.HeightPx),
          Control(Container.Place<ucAniGIF>(0, 0, file.WidthPx, file.HeightPx)),
          Site(Container.SiteOf(Control)) {}
    // Drops the host's records so that they never grow during a measurement.
    void ForgetRecords() {
        Loop.ClearArmLog();
        Site.Events.clear();
    }
};

void LoadQuillmere(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    Stage stage(file);
    stage.Control.SetDelayAnimation(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(stage.Control.LoadAnimatedGIF_Array(file.Gif));
        stage.ForgetRecords();
    }
    if (stage.Control.FrameCount() == 0) state.SkipWithError("the control did not load the file");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.Gif.size()));
}

// ---- giflib: DGifSlurp, then every frame composited to RGBA by its disposal ---------------

// Returns the number of frames composited, 0 on failure.
int GiflibLoadAndComposite(const std::vector<uint8_t>& bytes) {
    GiflibMemoryInput input{bytes};
    int error = 0;
    GifFileType* gif = OpenGiflibFromMemory(input, &error);
    if (!gif) return 0;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return 0;
    }
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    std::vector<uint32_t> canvas(size_t(width) * size_t(height), 0);
    std::vector<uint32_t> saved;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        const int x0 = std::clamp(desc.Left, 0, width), x1 = std::clamp(desc.Left + desc.Width, 0, width);
        const int y0 = std::clamp(desc.Top, 0, height), y1 = std::clamp(desc.Top + desc.Height, 0, height);
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            saved.resize(size_t(x1 - x0) * size_t(y1 - y0));
            for (int y = y0; y < y1; ++y) {
                std::memcpy(&saved[size_t(y - y0) * size_t(x1 - x0)], &canvas[size_t(y) * width + x0],
                            size_t(x1 - x0) * 4);
            }
        }
        uint32_t colours[256] = {};
        for (int c = 0; map && c < map->ColorCount && c < 256; ++c) {
            const GifColorType& rgb = map->Colors[c];
            colours[c] = 0xFF000000u | uint32_t(rgb.Blue) << 16 | uint32_t(rgb.Green) << 8 | rgb.Red;
        }
        for (int y = y0; y < y1; ++y) {
            const GifByteType* row = image.RasterBits + size_t(y - desc.Top) * desc.Width;
            uint32_t* out = &canvas[size_t(y) * width];
            for (int x = x0; x < x1; ++x) {
                const int index = row[x - desc.Left];
                if (index != gcb.TransparentColor) out[x] = colours[index];
            }
        }
        benchmark::DoNotOptimize(canvas.data());
        benchmark::ClobberMemory();
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = y0; y < y1; ++y) std::fill(&canvas[size_t(y) * width + x0], &canvas[size_t(y) * width + x1], 0u);
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            for (int y = y0; y < y1; ++y) {
                std::memcpy(&canvas[size_t(y) * width + x0], &saved[size_t(y - y0) * size_t(x1 - x0)],
                            size_t(x1 - x0) * 4);
            }
        }
    }
    const int frames = gif->ImageCount;
    DGifCloseFile(gif, &error);
    return frames;
}

void LoadGiflib(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    for (auto _ : state) {
        if (GiflibLoadAndComposite(file.Gif) == 0) state.SkipWithError("giflib failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.Gif.size()));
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
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.StbGif.size()));
}

// ---- First frame on screen: deferred decode, then one paint --------------------------------

void FirstFrameQuillmere(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    Stage stage(file);
    stage.Control.SetDelayAnimation(1);
    for (auto _ : state) {
        stage.Control.LoadAnimatedGIF_Array(file.Gif);
        stage.Site.PaintNow();
        stage.ForgetRecords();
    }
    if (stage.Control.CurrentFrame() != 1) state.SkipWithError("frame 1 is not shown");
}

// ---- Memory held once every frame is built ---------------------------------------------------

uint64_t SurfaceBytes(const quillmere::ControlRecord& record) {
    uint64_t total = 0;
    for (const quillmere::platform::HBITMAP bitmap :
         {record.FramesBitmap, record.CanvasBitmap, record.MaskBitmap}) {
        if (!bitmap) continue;
        quillmere::platform::BITMAPINFO info{};
        quillmere::platform::GetDIBits(record.FramesDC, bitmap, 0, 0, nullptr, &info,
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
            surfaces = SurfaceBytes(stage.Control.Record());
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
// (reached by a step, so that the animation stands still).
void PaintQuillmere(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    Stage stage(file);
    stage.Control.SetDelayAnimation(0);
    stage.Control.LoadAnimatedGIF_Array(file.Gif);
    stage.Control.SetAction(3);
    if (!stage.Control.Record().CanvasBitmap) state.SkipWithError("not in canvas mode");
    CountAndTimePaints(state, stage);
}

// The same paint with nothing loaded: the host's own share of a paint.
void PaintEmptyControl(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    Stage stage(file);
    CountAndTimePaints(state, stage);
}

void MemcpyHostBuffer(benchmark::State& state, int id) {
    const BenchFile& file = File(id);
    std::vector<uint32_t> from(size_t(file.WidthPx) * size_t(file.HeightPx), 0x00808080u);
    std::vector<uint32_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::ClobberMemory();
    }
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

// The tick itself, as the timer delivers it (without the repaint that the host makes after it).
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

// ---- Figures and goals at the end of the run -------------------------------------------------

class GoalReporter : public benchmark::ConsoleReporter {
public:
    GoalReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            Seconds_[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
            for (const auto& [name, counter] : run.counters) {
                Counters_[run.run_name.function_name + ":" + name] = counter.value;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nFigures and goals (stb_image rejects disposal 3, so it reads the 480x270 file "
                    "with every disposal 3 written as 1)\n");
        for (int id = 0; id < kFileCount; ++id) {
            const std::string f = File(id).Name;
            const double goal = id == kFullHd ? 3.5 : 3.0;
            Ratio("load " + f + ": giflib+compositing / quillmere", "Load/giflib/" + f,
                  "Load/quillmere/" + f, goal, true);
            Ratio("load " + f + ": stb_image / quillmere", "Load/stb_image/" + f,
                  "Load/quillmere/" + f, 0, true);
        }
        Ratio("first frame on screen 1920x1080: first frame / full load",
              "FirstFrame/quillmere/1920x1080", "Load/quillmere/1920x1080", 0.02, false);
        for (int id : {kSprites, kFullHd}) {
            const std::string f = File(id).Name;
            Counter("memory " + f + ": held / (strip + canvas + mask)", "Memory/" + f, "HeldPerSurface",
                    1.05, false);
            Counter("memory " + f + ": held / stb_image held", "Memory/" + f, "HeldPerStb", 0.3, false);
            Ratio("paint " + f + ": host paint / memcpy of the host buffer", "Paint/quillmere/" + f,
                  "Paint/memcpy/" + f, 2.5, false);
            Difference("paint " + f + ": (host paint - empty-control paint) / memcpy",
                       "Paint/quillmere/" + f, "Paint/empty-control/" + f, "Paint/memcpy/" + f, 2.5);
        }
        for (int id = 0; id < kFileCount; ++id) {
            const std::string f = File(id).Name;
            Counter("tick " + f + ": allocations per tick", "Tick/quillmere/" + f,
                    "AllocationsPerTick", 0, false);
            Counter("tick+repaint " + f + ": allocations per tick (the host's paint included)",
                    "Tick+repaint/quillmere/" + f, "AllocationsPerTick", -1, false);
        }
        for (int id : {kSprites, kFullHd}) {
            const std::string f = File(id).Name;
            Counter("paint " + f + ": allocations per paint of frame 2", "Paint/quillmere/" + f,
                    "AllocationsPerPaint", -1, false);
            Counter("paint " + f + ": allocations per paint of an empty control",
                    "Paint/empty-control/" + f, "AllocationsPerPaint", -1, false);
        }
    }

private:
    std::map<std::string, double> Seconds_;
    std::map<std::string, double> Counters_;

    // atLeast: the goal is a lower bound (a speed-up); otherwise an upper bound. A negative goal
    // given to Counter means a figure without a goal.
    void Line(const std::string& what, double value, double goal, bool atLeast, bool hasGoal) {
        std::printf("  %-66s %10.4f", what.c_str(), value);
        if (hasGoal) {
            const bool met = atLeast ? value >= goal : value <= goal;
            std::printf("   goal %s %-6g %s", atLeast ? ">=" : "<=", goal, met ? "met" : "NOT MET");
        }
        std::printf("\n");
    }
    void Ratio(const std::string& what, const std::string& top, const std::string& bottom,
               double goal, bool atLeast) {
        if (!Seconds_.count(top) || !Seconds_.count(bottom)) return;
        Line(what, Seconds_[top] / Seconds_[bottom], goal, atLeast, goal > 0);
    }
    void Difference(const std::string& what, const std::string& a, const std::string& b,
                    const std::string& over, double goal) {
        if (!Seconds_.count(a) || !Seconds_.count(b) || !Seconds_.count(over)) return;
        Line(what, (Seconds_[a] - Seconds_[b]) / Seconds_[over], goal, false, true);
    }
    void Counter(const std::string& what, const std::string& run, const std::string& name,
                 double goal, bool atLeast) {
        const auto at = Counters_.find(run + ":" + name);
        if (at == Counters_.end()) return;
        Line(what, at->second, goal, atLeast, goal >= 0);
    }
};

void RegisterAll() {
    using Fn = void (*)(benchmark::State&, int);
    const auto add = [](const std::string& name, Fn fn, int id) {
        return benchmark::RegisterBenchmark(name.c_str(), fn, id)->Unit(benchmark::kMicrosecond);
    };
    for (int id = 0; id < kFileCount; ++id) {
        const std::string f = File(id).Name;
        for (auto* benchmark : {add("Load/quillmere/" + f, LoadQuillmere, id),
                                add("Load/giflib/" + f, LoadGiflib, id),
                                add("Load/stb_image/" + f, LoadStb, id)}) {
            // A load of the large file takes longer than the default minimum time.
            if (id == kFullHd) benchmark->Iterations(3);
        }
    }
    add("FirstFrame/quillmere/1920x1080", FirstFrameQuillmere, kFullHd);
    for (int id : {kSprites, kFullHd}) {
        const std::string f = File(id).Name;
        add("Memory/" + f, MemoryHeld, id)->Iterations(1);
        add("Paint/quillmere/" + f, PaintQuillmere, id);
        add("Paint/empty-control/" + f, PaintEmptyControl, id);
        add("Paint/memcpy/" + f, MemcpyHostBuffer, id);
    }
    for (int id = 0; id < kFileCount; ++id) {
        const std::string f = File(id).Name;
        add("Tick/quillmere/" + f, TimerTick, id)->Unit(benchmark::kNanosecond);
        add("Tick+repaint/quillmere/" + f, TimerTickWithRepaint, id);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
