// Command-line summary of how the control reads a GIF: logical screen, loop count, frames and,
// when asked, the colours of every colour table.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/input.h"
#include "cli/load_refusal.h"
#include "cli/memory_option.h"
#include "control/memory_budget.h"
#include "movie/movie.h"
#include "platform/memory_ledger.h"

namespace {

using quillmere::FrameRecord;
using quillmere::movie::Movie;

constexpr int kExitLoaded = 0;
constexpr int kExitNotLoaded = 1;
constexpr int kExitUnreadable = 2;  // also a usage error

constexpr quillmere::tools::OptionSpec kOptions[] = {
    {"--json", "", "print the summary as one JSON object"},
    {"--palette", "", "add every colour table's colours, as #RRGGBB"},
    quillmere::tools::kMaxMemoryOption,
};
constexpr quillmere::tools::ToolSpec kTool{
    "quillmere-info",
    "FILE",
    "Prints how the control reads a GIF: logical screen, loop count, memory accounted, frames.",
    kOptions,
    "FILE - reads standard input. Why a file does not load, and a warning for a file cut short\n"
    "that loads, go to standard error.\n"
    "Exit status: 0 the GIF loads, 1 it does not, 2 FILE cannot be read or the command line is\n"
    "wrong.",
    kExitUnreadable,
};

// What the control holds after the load; frames are reported only when it loaded.
struct Summary {
    bool Loaded = false;
    bool Truncated = false;  // loaded, although the file ends before its trailer
    bool Palette = false;  // list every table's colours
    const Movie* Rec = nullptr;
    std::string_view Result;   // the control's verdict on the load
    uint64_t MemoryBytes = 0;  // what the load was accounted at
};

// A table's colours as "#RRGGBB", entries 0 to its count - 1.
std::vector<std::string> TableColours(const quillmere::ColorTable& table) {
    std::vector<std::string> colours;
    const uint32_t count = std::min<uint32_t>(table[quillmere::kColorCountEntry], 256);
    for (uint32_t i = 0; i < count; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "#%06X", table[i] & 0xFFFFFF);
        colours.push_back(text);
    }
    return colours;
}

int32_t ColourCount(const Movie& rec, const FrameRecord& frame) {
    const auto& tables = rec.Tables().ColorTables;
    const size_t t = static_cast<size_t>(frame.ColorTableIndex);
    return t < tables.size() ? static_cast<int32_t>(tables[t][quillmere::kColorCountEntry]) : 0;
}

void PrintJson(const Summary& s) {
    const Movie& rec = *s.Rec;
    std::printf("{\"Loaded\": %s, \"Result\": \"%.*s\", \"Truncated\": %s, \"MemoryBytes\": %llu, "
                "\"ScreenWidth\": %d, \"ScreenHeight\": %d, \"Loops\": %d, \"FrameCount\": %d, \"Frames\": [",
                s.Loaded ? "true" : "false", static_cast<int>(s.Result.size()), s.Result.data(),
                s.Truncated ? "true" : "false",
                static_cast<unsigned long long>(s.MemoryBytes), rec.ScreenWidth(), rec.ScreenHeight(), rec.Loops(),
                s.Loaded ? static_cast<int>(rec.Frames().size()) : 0);
    if (s.Loaded) {
        for (size_t i = 0; i < rec.Frames().size(); ++i) {
            const FrameRecord& f = rec.Frames()[i];
            std::printf("%s{\"Left\": %d, \"Top\": %d, \"Width\": %d, \"Height\": %d, \"Delay\": %d, "
                        "\"ColorTableIndex\": %d, \"TransparentIndex\": %d, \"HasTransparency\": %d, "
                        "\"Disposal\": %d, \"Colors\": %d}",
                        i == 0 ? "" : ", ", f.Left, f.Top, f.Width, f.Height, f.Delay, f.ColorTableIndex,
                        f.TransparentIndex, f.HasTransparency, f.Disposal, ColourCount(rec, f));
        }
    }
    std::printf("]");
    if (s.Palette) {
        std::printf(", \"ColorTables\": [");
        const auto& tables = rec.Tables().ColorTables;
        for (size_t t = 0; t < tables.size(); ++t) {
            std::printf("%s[", t == 0 ? "" : ", ");
            const std::vector<std::string> colours = TableColours(tables[t]);
            for (size_t i = 0; i < colours.size(); ++i) {
                std::printf("%s\"%s\"", i == 0 ? "" : ", ", colours[i].c_str());
            }
            std::printf("]");
        }
        std::printf("]");
    }
    std::printf("}\n");
}

// Only for a file that loaded.
void PrintText(const std::string& name, const Summary& s) {
    const Movie& rec = *s.Rec;
    std::printf("%s\n", name.c_str());
    std::printf("  screen  %d x %d px (extent of all frames)\n", rec.ScreenWidth(), rec.ScreenHeight());
    if (rec.Loops() == 0) {
        std::printf("  loops   forever\n");
    } else {
        std::printf("  loops   %d\n", rec.Loops());
    }
    std::printf("  frames  %zu\n", rec.Frames().size());
    std::printf("  memory  %llu bytes accounted\n\n", static_cast<unsigned long long>(s.MemoryBytes));
    std::printf("  %5s %6s %6s %6s %6s %9s %8s %6s %8s %11s\n", "frame", "left", "top", "width",
                "height", "delay ms", "disposal", "table", "colours", "transparent");
    for (size_t i = 0; i < rec.Frames().size(); ++i) {
        const FrameRecord& f = rec.Frames()[i];
        const std::string transparent = f.HasTransparency ? std::to_string(f.TransparentIndex) : "-";
        const std::string table = f.ColorTableIndex == 0 ? "global" : std::to_string(f.ColorTableIndex);
        std::printf("  %5zu %6d %6d %6d %6d %9d %8d %6s %8d %11s\n", i + 1, f.Left, f.Top, f.Width,
                    f.Height, f.Delay, f.Disposal, table.c_str(), ColourCount(rec, f),
                    transparent.c_str());
    }
    if (!s.Palette) return;
    constexpr size_t kPerLine = 8;
    const auto& tables = rec.Tables().ColorTables;
    for (size_t t = 0; t < tables.size(); ++t) {
        const std::vector<std::string> colours = TableColours(tables[t]);
        std::printf("\n  table %zu (%s): %zu colours\n", t, t == 0 ? "global" : "local", colours.size());
        for (size_t i = 0; i < colours.size(); ++i) {
            std::printf("%s%s", i % kPerLine == 0 ? "   " : "", colours[i].c_str());
            std::printf(i % kPerLine == kPerLine - 1 || i + 1 == colours.size() ? "\n" : " ");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    namespace tools = quillmere::tools;
    const tools::CommandLine line = tools::CommandLine::Read(kTool, argc, argv);
    if (line.Exit) return *line.Exit;
    std::optional<uint64_t> budget;
    if (const auto value = line.Args.Value(tools::kMaxMemoryOption.Name)) {
        budget = tools::ParseMemoryBudget(*value);
        if (!budget) return tools::UsageError(kTool, tools::BadValue(tools::kMaxMemoryOption.Name, *value));
    }

    const tools::Input input = tools::ReadInput(line.Args.Operand());
    if (!input.Problem.empty()) {
        return tools::Failure(kTool, kExitUnreadable, input.Name + ": " + input.Problem);
    }

    // The movie alone, loaded as the control loads it at run time: the same verdict and the same
    // memory accounted as every tool's load.
    // Alone in the process, the load's budget is all it may take.
    const uint64_t bytes = budget.value_or(quillmere::control::kDefaultMemoryBudgetBytes);
    Movie movie;
    movie.SetSharedMemoryLedger(std::make_shared<quillmere::platform::MemoryLedger>(bytes));
    const quillmere::movie::LoadResult result = movie.Load(input.Bytes, bytes);
    const bool loaded = result == quillmere::movie::LoadResult::Loaded;
    const std::optional<std::string> cutShort =
        loaded && movie.EndsBeforeTrailer() ? std::optional(tools::CutShortWarning(input.Name, movie.FrameTotal()))
                                            : std::nullopt;
    const Summary summary{loaded, cutShort.has_value(), line.Args.Has("--palette"), &movie,
                          quillmere::movie::to_string(result), movie.MemoryAccounted()};
    // The verdict goes to standard output as JSON when asked for; what the user must be told,
    // a refusal or a warning, always goes to standard error.
    if (line.Args.Has("--json")) PrintJson(summary);
    if (!loaded) return tools::Failure(kTool, kExitNotLoaded, input.Name + ": " + tools::RefusalOf(result));
    if (cutShort) tools::Warning(kTool, *cutShort);
    if (!line.Args.Has("--json")) PrintText(input.Name, summary);
    return kExitLoaded;
}
