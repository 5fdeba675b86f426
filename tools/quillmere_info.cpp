// SPDX-License-Identifier: MIT
// Command-line summary of how the control reads GIFs: logical screen, loops and the length of a
// pass, frames with their facts and extensions and, when asked, the colours of every colour
// table; one file after another, as text or as one JSON object a line.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/file_facts.h"
#include "cli/frame_selection.h"
#include "cli/input.h"
#include "cli/load_refusal.h"
#include "cli/memory_option.h"
#include "control/memory_budget.h"
#include "control/property_defaults.h"
#include "movie/gif_parser.h"
#include "movie/movie.h"
#include "platform/memory_ledger.h"

namespace {

using quillmere::FrameRecord;
using quillmere::movie::Movie;
using quillmere::tools::ExtensionFact;
using quillmere::tools::FileFacts;

// The worst status of the files wins: a file that cannot be read over one that does not load.
constexpr int kExitLoaded = 0;
// Also given for a file that loads but lacks a frame named by --frames.
constexpr int kExitNotLoaded = 1;
// The codes must rise with severity, since main keeps the largest one with std::max.
constexpr int kExitUnreadable = 2;  // also a usage error

constexpr quillmere::tools::OptionSpec kOptions[] = {
    {"--json", "", "print each file's summary as one JSON object a line"},
    {"--jsonl", "", "the same as --json"},
    {"--frames", "LIST", "list only these frames: 1-3,7 (from 1), -1 the last, 2- to the end"},
    {"--hex", "", "add the data of unknown extensions as hex"},
    {"--palette", "", "add every colour table's colours, as #RRGGBB"},
    quillmere::tools::kMaxMemoryOption,
};
constexpr quillmere::tools::ToolSpec kTool{
    "quillmere-info",
    "FILE...",
    "Prints how the control reads GIFs: logical screen, loops, the length of a pass, memory\n"
    "accounted, frames with their extensions.",
    kOptions,
    "FILE - reads standard input. Why a file does not load, and a warning for a file cut short\n"
    "that loads, go to standard error; the other files are still read.\n"
    "Exit status: 0 every GIF loads, 1 one does not (or lacks a frame --frames names), 2 one\n"
    "cannot be read or the command line is wrong; the highest of the files counts.",
    kExitUnreadable,
    true,
};

// An empty Frames means that every frame is listed; it is not the same as a selection that names
// none.
struct Options {
    bool Json = false;
    bool Hex = false;
    bool Palette = false;
    std::optional<quillmere::tools::FrameSelection> Frames;
    uint64_t BudgetBytes = quillmere::control::kDefaultMemoryBudgetBytes;
};

// What one file gave: the movie after its load, and what the load leaves out.
struct Report {
    std::string Name;
    // Not owned: it points at the local movie in ReportFile, which is declared before the report
    // and so outlives it.
    const Movie* Rec = nullptr;
    bool Loaded = false;
    bool Truncated = false;   // loaded, although the file ends before its trailer
    std::string_view Result;  // the control's verdict on the load
    FileFacts Facts;
    // Stays empty when the file did not load or a chosen frame is missing. Each number n goes with
    // Facts.Images[n - 1].
    std::vector<int32_t> Listed;  // the frames to list, 1-based
};

// The passes the control plays: its loop count, 0 for ever (also without a loop block).
int32_t ControlPasses(const Movie& rec) { return rec.Loops(); }

// The passes a browser plays: a loop count n is n repeats after the first pass, 0 for ever; no
// loop block plays once.
int64_t BrowserPasses(const Movie& rec) {
    if (!rec.HasLoopBlock()) return 1;
    // Widened to 64 bits before adding, so the largest 32-bit count cannot overflow. A count of 3
    // gives 4 passes; 0 stays 0, for ever.
    return rec.Loops() == 0 ? 0 : int64_t{rec.Loops()} + 1;
}

// Adds up every frame of the movie, whichever ones --frames lists, using the time the control
// shows each.
uint64_t PassMs(const Movie& rec) {
    uint64_t total = 0;
    for (int32_t k = 1; k <= rec.FrameTotal(); ++k) total += rec.DisplayTimeMs(k);
    return total;
}

// Works from the delays stored in the frame records, in milliseconds, and brings each back to the
// GIF's hundredths of a second: 100 becomes 10. Together with PassMs it shows how far the playing
// time departs from the file's own.
uint64_t FileDelayCs(const Movie& rec) {
    uint64_t total = 0;
    for (const FrameRecord& f : rec.Frames()) total += uint64_t(f.Delay / 10);
    return total;
}

// The count is kept inside the table, in the entry kColorCountEntry. A negative index turns into a
// huge size_t, so the one bounds test covers it too and the result is 0.
int32_t ColourCount(const Movie& rec, const FrameRecord& frame) {
    const auto& tables = rec.Tables().ColorTables;
    const size_t t = static_cast<size_t>(frame.ColorTableIndex);
    return t < tables.size() ? static_cast<int32_t>(tables[t][quillmere::kColorCountEntry]) : 0;
}

// A table's colours as "#RRGGBB", entries 0 to its count - 1.
std::vector<std::string> TableColours(const quillmere::ColorTable& table) {
    std::vector<std::string> colours;
    // The cap keeps the loop to the 256 colours a GIF table can have, whatever the count entry
    // says.
    const uint32_t count = std::min<uint32_t>(table[quillmere::kColorCountEntry], 256);
    for (uint32_t i = 0; i < count; ++i) {
        char text[8];
        // The mask drops the top byte, so exactly six digits follow the "#": 0x00FF8000 gives
        // "#FF8000". With the closing null that fills the eight bytes of text.
        std::snprintf(text, sizeof text, "#%06X", table[i] & 0xFFFFFF);
        colours.push_back(text);
    }
    return colours;
}

// Two lower-case digits a byte, high half first, without separators: the bytes 0x2C 0x05 give
// "2c05", and no data gives an empty string.
std::string Hex(const std::vector<uint8_t>& data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t b : data) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// A JSON string; bytes from 0x80 up read as Latin-1 when latin1 (a comment's bytes), else are
// left as they are (a file name in the system's encoding).
std::string JsonString(std::string_view text, bool latin1 = false) {
    std::string out = "\"";
    for (const char c : text) {
        // Plain char may be signed: 0xE9 would then be -23 and pass the test for control
        // characters below, even with latin1 off.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7F || (latin1 && byte >= 0x80)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// ExtensionsJson compares the result with "Unknown" to decide on the hex data, so a change of that
// word must be made there too.
std::string_view KindOf(const ExtensionFact& e) {
    switch (e.Label) {
        case 0xFE: return "Comment";
        case 0xFF: return "Application";
        case 0x01: return "PlainText";
        default: return "Unknown";
    }
}

// Copies the bytes unchanged, nulls included; the callers pass the result through JsonString,
// which escapes them.
std::string Text(const ExtensionFact& e) {
    const std::vector<uint8_t> data = e.Data();
    return std::string(data.begin(), data.end());
}

// An empty list gives "[]". Comments get their text and application extensions their name; the raw
// data is added only for unknown labels, and only when hex is set.
std::string ExtensionsJson(const std::vector<ExtensionFact>& extensions, bool hex) {
    std::string out = "[";
    for (size_t i = 0; i < extensions.size(); ++i) {
        const ExtensionFact& e = extensions[i];
        out += (i ? ", " : "") + std::string("{\"Type\": \"") + std::string(KindOf(e)) +
               "\", \"Label\": " + std::to_string(e.Label) + ", \"Bytes\": " + std::to_string(e.DataBytes());
        if (e.Label == 0xFE) out += ", \"Text\": " + JsonString(Text(e), true);
        if (e.Label == 0xFF) out += ", \"Name\": " + JsonString(e.ApplicationName(), true);
        if (hex && KindOf(e) == "Unknown") out += ", \"Hex\": \"" + Hex(e.Data()) + "\"";
        out += "}";
    }
    return out + "]";
}

std::string B(bool value) { return value ? "true" : "false"; }

// Also runs for a file that did not load: FrameCount is then 0, Frames is an empty array, and the
// fields that need a complete movie are left out, so a reader should look at Loaded first.
void PrintJson(const Report& r, const Options& options) {
    const Movie& rec = *r.Rec;
    // The name is escaped but the result text goes in as it is, so the verdicts must hold no quote
    // or backslash.
    std::string out = "{\"File\": " + JsonString(r.Name) + ", \"Loaded\": " + B(r.Loaded) +
                      ", \"Result\": \"" + std::string(r.Result) + "\", \"Truncated\": " + B(r.Truncated) +
                      ", \"MemoryBytes\": " + std::to_string(rec.MemoryAccounted()) +
                      ", \"ScreenWidth\": " + std::to_string(rec.ScreenWidth()) +
                      ", \"ScreenHeight\": " + std::to_string(rec.ScreenHeight()) +
                      ", \"Loops\": " + std::to_string(rec.Loops()) +
                      ", \"FrameCount\": " + std::to_string(r.Loaded ? rec.FrameTotal() : 0);
    if (r.Loaded) {
        out += ", \"LoopBlock\": " + B(rec.HasLoopBlock()) +
               ", \"ControlPasses\": " + std::to_string(ControlPasses(rec)) +
               ", \"BrowserPasses\": " + std::to_string(BrowserPasses(rec)) +
               ", \"PassMs\": " + std::to_string(PassMs(rec)) +
               ", \"FileDelayCs\": " + std::to_string(FileDelayCs(rec));
    }
    out += ", \"Frames\": [";
    for (size_t i = 0; i < r.Listed.size(); ++i) {
        const int32_t n = r.Listed[i];
        const FrameRecord& f = rec.Frame(n);
        // Frame numbers start at 1 and the images at 0, hence the subtraction.
        const quillmere::tools::ImageFacts& facts = r.Facts.Images[size_t(n - 1)];
        char fields[512];
        // The fixed text takes about 250 characters and the values at most 172 (11 for an int, 20
        // for the 64-bit count), so 512 is enough; recount when adding a field. The extensions can
        // be of any length and are therefore appended outside the buffer.
        std::snprintf(
            fields, sizeof fields,
            "{\"Frame\": %d, \"Left\": %d, \"Top\": %d, \"Width\": %d, \"Height\": %d, \"Delay\": %d, "
            "\"DelayCs\": %d, \"DisplayMs\": %u, \"ColorTableIndex\": %d, \"LocalColorTable\": %s, "
            "\"TransparentIndex\": %d, \"HasTransparency\": %d, \"Disposal\": %d, \"Colors\": %d, "
            "\"Interlaced\": %s, \"DataBytes\": %llu, \"Extensions\": ",
            n, f.Left, f.Top, f.Width, f.Height, f.Delay, f.Delay / 10, rec.DisplayTimeMs(n),
            f.ColorTableIndex, B(facts.LocalColorTable).c_str(), f.TransparentIndex, f.HasTransparency,
            f.Disposal, ColourCount(rec, f), B(facts.Interlaced).c_str(),
            static_cast<unsigned long long>(facts.DataBytes));
        out += (i ? ", " : "") + std::string(fields) + ExtensionsJson(facts.Extensions, options.Hex) + "}";
    }
    out += "]";
    // The facts are read only after a successful load, so the key is missing otherwise, not an
    // empty list.
    if (r.Loaded)
        out += ", \"ExtensionsAfterLastFrame\": " + ExtensionsJson(r.Facts.AfterLastImage, options.Hex);
    // Lists all tables, not just those of the listed frames, so that a frame's ColorTableIndex is
    // the position in this array.
    if (options.Palette) {
        out += ", \"ColorTables\": [";
        const auto& tables = rec.Tables().ColorTables;
        for (size_t t = 0; t < tables.size(); ++t) {
            out += t == 0 ? "[" : ", [";
            const std::vector<std::string> colours = TableColours(tables[t]);
            for (size_t i = 0; i < colours.size(); ++i) out += (i ? ", \"" : "\"") + colours[i] + "\"";
            out += "]";
        }
        out += "]";
    }
    out += "}\n";
    std::fputs(out.c_str(), stdout);
}

// One line for an extension of the text summary.
std::string ExtensionLine(const ExtensionFact& e, bool hex) {
    // Used for all kinds but comments, whose text is shown in full instead.
    const std::string bytes = " (" + std::to_string(e.DataBytes()) + " bytes)";
    switch (e.Label) {
        case 0xFE: return "comment " + JsonString(Text(e), true);
        case 0xFF: return "application " + JsonString(e.ApplicationName(), true) + bytes;
        case 0x01: return "plain text" + bytes;
        default: {
            char label[8];
            std::snprintf(label, sizeof label, "0x%02X", e.Label);
            return "extension " + std::string(label) + bytes + (hex ? " " + Hex(e.Data()) : "");
        }
    }
}

// A file with loop count 1 gives "1 pass (loop count 1; a browser plays it 2 passes)"; one without
// a loop block and with Loops() at 0 gives "forever (no loop count; a browser plays it once)".
std::string LoopsLine(const Movie& rec) {
    const std::string control =
        rec.Loops() == 0 ? "forever" : std::to_string(rec.Loops()) + (rec.Loops() == 1 ? " pass" : " passes");
    const int64_t browser = BrowserPasses(rec);
    const std::string browserText = browser == 0   ? "forever"
                                    : browser == 1 ? "once"
                                                   : std::to_string(browser) + " passes";
    const std::string block =
        rec.HasLoopBlock() ? "loop count " + std::to_string(rec.Loops()) : "no loop count";
    return control + " (" + block + "; a browser plays it " + browserText + ")";
}

// Only for a file that loaded.
void PrintText(const Report& r, const Options& options) {
    const Movie& rec = *r.Rec;
    std::printf("%s\n", r.Name.c_str());
    std::printf("  screen  %d x %d px (extent of all frames)\n", rec.ScreenWidth(), rec.ScreenHeight());
    std::printf("  loops   %s\n", LoopsLine(rec).c_str());
    std::printf("  pass    %llu ms as the control plays it (the file's delays: %llu ms)\n",
                static_cast<unsigned long long>(PassMs(rec)),
                static_cast<unsigned long long>(FileDelayCs(rec) * 10));
    std::printf("  frames  %d\n", rec.FrameTotal());
    std::printf("  memory  %llu bytes accounted\n\n", static_cast<unsigned long long>(rec.MemoryAccounted()));
    // These column widths must equal those in the row format below, or the headings drift off
    // their numbers.
    std::printf("  %5s %6s %6s %6s %6s %9s %8s %8s %6s %8s %11s %10s %10s\n", "frame", "left", "top", "width",
                "height", "delay ms", "shown ms", "disposal", "table", "colours", "transparent", "interlaced",
                "data bytes");
    // Extension lines are collected while the rows print and shown after them, so they do not
    // break up the table.
    std::vector<std::string> notes;
    for (const int32_t n : r.Listed) {
        const FrameRecord& f = rec.Frame(n);
        const quillmere::tools::ImageFacts& facts = r.Facts.Images[size_t(n - 1)];
        // The index counts only when the flag is set; 0 is a valid transparent colour, so the
        // number alone cannot tell.
        const std::string transparent = f.HasTransparency ? std::to_string(f.TransparentIndex) : "-";
        const std::string table = f.ColorTableIndex == 0 ? "global" : std::to_string(f.ColorTableIndex);
        std::printf("  %5d %6d %6d %6d %6d %9d %8u %8d %6s %8d %11s %10s %10llu\n", n, f.Left, f.Top, f.Width,
                    f.Height, f.Delay, rec.DisplayTimeMs(n), f.Disposal, table.c_str(), ColourCount(rec, f),
                    transparent.c_str(), facts.Interlaced ? "yes" : "no",
                    static_cast<unsigned long long>(facts.DataBytes));
        for (const ExtensionFact& e : facts.Extensions) {
            notes.push_back("frame " + std::to_string(n) + ": " + ExtensionLine(e, options.Hex));
        }
    }
    for (const ExtensionFact& e : r.Facts.AfterLastImage) {
        notes.push_back("after the last frame: " + ExtensionLine(e, options.Hex));
    }
    if (!notes.empty()) std::printf("\n");
    for (const std::string& note : notes) std::printf("  %s\n", note.c_str());
    // The palette is the last part of the report; anything printed regardless of --palette has to
    // come before this line.
    if (!options.Palette) return;
    constexpr size_t kPerLine = 8;
    const auto& tables = rec.Tables().ColorTables;
    for (size_t t = 0; t < tables.size(); ++t) {
        const std::vector<std::string> colours = TableColours(tables[t]);
        std::printf("\n  table %zu (%s): %zu colours\n", t, t == 0 ? "global" : "local", colours.size());
        for (size_t i = 0; i < colours.size(); ++i) {
            std::printf("%s%s", i % kPerLine == 0 ? "   " : "", colours[i].c_str());
            // Ends the line after the eighth colour or the last one: ten colours make a row of
            // eight and a row of two. The second test also keeps a full last row from adding an
            // empty line.
            std::printf(i % kPerLine == kPerLine - 1 || i + 1 == colours.size() ? "\n" : " ");
        }
    }
}

// Reads, loads and reports one file; gives its exit status.
int ReportFile(const std::string& operand, const Options& options, bool first) {
    namespace tools = quillmere::tools;
    const tools::Input input = tools::ReadInput(operand);
    // Returns before any report is made, so an unreadable file gets no JSON line either.
    if (!input.Problem.empty())
        return tools::Failure(kTool, kExitUnreadable, input.Name + ": " + input.Problem);

    // The movie alone, loaded as the control loads it at run time: the same verdict and the same
    // memory accounted as every tool's load. Alone in the process, the load's budget is all it
    // may take.
    Movie movie;
    movie.SetMinFrameDelay(quillmere::control::kDefaultMinFrameDelay);
    movie.SetSharedMemoryLedger(std::make_shared<quillmere::platform::MemoryLedger>(options.BudgetBytes));
    const quillmere::movie::LoadResult result = movie.Load(input.Bytes, options.BudgetBytes);
    // Filled by position, so the values must follow the order of Report's fields. Truncated, the
    // facts and the list are set below, once the load is known to have worked.
    Report report{input.Name,
                  &movie,
                  result == quillmere::movie::LoadResult::Loaded,
                  false,
                  quillmere::movie::to_string(result),
                  {},
                  {}};
    report.Truncated = report.Loaded && movie.EndsBeforeTrailer();
    std::optional<std::string> missingFrame;
    if (report.Loaded) {
        // The same walk as the load's, for where each image and extension lies.
        report.Facts =
            tools::ReadFileFacts(input.Bytes, quillmere::movie::ParseGif(input.Bytes, options.BudgetBytes));
        // Without --frames the range "1-" stands in, which selects every frame. In gives either
        // the frame numbers or a message about what the movie lacks.
        const auto selected = options.Frames ? options.Frames->In(movie.FrameTotal())
                                             : tools::FrameSelection::Parse("1-")->In(movie.FrameTotal());
        if (const auto* frames = std::get_if<std::vector<int32_t>>(&selected)) {
            report.Listed = *frames;
        } else {
            missingFrame = std::get<std::string>(selected);
        }
    }
    // The verdict goes to standard output when asked for; what the user must be told, a refusal
    // or a warning, always goes to standard error.
    if (options.Json) PrintJson(report, options);
    if (!report.Loaded)
        return tools::Failure(kTool, kExitNotLoaded, input.Name + ": " + tools::RefusalOf(result));
    // A warning only: a file cut short that loads keeps status 0.
    if (report.Truncated) tools::Warning(kTool, tools::CutShortWarning(input.Name, movie.FrameTotal()));
    // In text mode this leaves before PrintText, so a missing frame means no summary at all for
    // the file.
    if (missingFrame) return tools::Failure(kTool, kExitNotLoaded, input.Name + ": " + *missingFrame);
    if (!options.Json) {
        // The blank line separates text summaries; JSON output goes without it, to stay at one
        // object a line.
        if (!first) std::printf("\n");
        PrintText(report, options);
    }
    return kExitLoaded;
}

}  // namespace

// Settles the options first, so a wrong value ends the run before any file is read, then reports
// the operands in the order given.
int main(int argc, char** argv) {
    namespace tools = quillmere::tools;
    const tools::CommandLine line = tools::CommandLine::Read(kTool, argc, argv);
    // Set when reading the command line has already decided the exit status, so no file is opened.
    if (line.Exit) return *line.Exit;
    Options options;
    options.Json = line.Args.Has("--json") || line.Args.Has("--jsonl");
    options.Hex = line.Args.Has("--hex");
    options.Palette = line.Args.Has("--palette");
    if (const auto value = line.Args.Value(tools::kMaxMemoryOption.Name)) {
        const auto budget = tools::ParseMemoryBudget(*value);
        if (!budget) return tools::UsageError(kTool, tools::BadValue(tools::kMaxMemoryOption.Name, *value));
        // Without the option the budget keeps its initial value, the control's own default.
        options.BudgetBytes = *budget;
    }
    if (const auto value = line.Args.Value("--frames")) {
        options.Frames = tools::FrameSelection::Parse(*value);
        // An empty Frames would list every frame, so a selection that does not parse has to stop
        // the run here.
        if (!options.Frames) return tools::UsageError(kTool, tools::BadValue("--frames", *value));
    }
    int status = kExitLoaded;
    bool first = true;
    for (const std::string& operand : line.Args.Operands()) {
        // What came before is on its way out before the next file's messages.
        std::fflush(stdout);
        // Every file is still read after a failure, and the worst status is kept: results of 0, 2
        // and 1 end in 2.
        status = std::max(status, ReportFile(operand, options, first));
        // Cleared even if the file failed, so the next text summary starts with a blank line
        // although none came before it.
        first = false;
    }
    return status;
}
