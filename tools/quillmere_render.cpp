// SPDX-License-Identifier: MIT
// Command-line renderer: plays one pass of a GIF in the headless host and writes each shown frame,
// as the control paints it and as the control exports it.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/frame_selection.h"
#include "cli/gif_load.h"
#include "cli/input.h"
#include "cli/memory_option.h"
#include "cli/output_folder.h"
#include "cli/stop_cleanup.h"
#include "control/ucAniGIF.h"
#include "movie/frame_gif_writer.h"
#include "host/headless/loaded_animation.h"
#include "control/palette_transforms.h"
#include "platform/picture.h"
#include "png_writer.h"

namespace {

namespace fs = std::filesystem;
using quillmere::host::headless::CapturedFrame;
using quillmere::host::headless::RecordOutcome;
using quillmere::host::headless::RenderSettings;
using quillmere::host::headless::ScreenSize;
using quillmere::tools::OutputFolder;

// The closing text of kTool spells these three numbers out for the user, so a changed status has
// to be changed there as well.
constexpr int kExitNotShown = 1;     // the file is not a GIF the control shows
constexpr int kExitUnreadable = 2;   // the input cannot be read or the output cannot be written
constexpr int kExitUsage = 3;

// ReadOptions and ReadSelection look options up by these names as plain strings, so a renamed
// entry must be renamed there too. An empty second field goes with the two switches that are read
// with Has rather than Value. The ranges in the help texts are enforced separately, in
// ReadOptions.
constexpr quillmere::tools::OptionSpec kOptions[] = {
    {"--out", "DIR", "write each shown frame as DIR/frame-0001.png, ... and DIR/frames.json", "-o"},
    {"--export", "DIR2", "write the GIF the control hands out for each shown frame"},
    {"--frames", "LIST", "only these frames: 1-3,7 (from 1), -1 the last, 2- to the end"},
    {"--frame", "N", "only frame N, exactly as playing up to it shows it"},
    {"--format", "FORMAT", "what -o - writes: png the painted frame (default png), gif its GIF"},
    {"--grey", "", "show the animation in grey tones"},
    {"--invert", "", "show it with inverted colours (after --grey when both are given)"},
    {"--background", "RRGGBB", "the host's background behind the control (default 808080)"},
    {"--solid", "RRGGBB", "the control's solid background (default none: transparency shows)"},
    {"--mirror", "0..3", "0 none (default), 1 left to right, 2 top to bottom, 3 both"},
    {"--offset", "X,Y", "the image's offset in the control (default 0,0)"},
    {"--stretch", "0..4", "0 clip, 1 fit (default), 2 fill, 3 shrink to fit, 4 actual size"},
    {"--size", "WxH", "the control's size (default the logical screen's)"},
    quillmere::tools::kMaxMemoryOption,
};
constexpr quillmere::tools::ToolSpec kTool{
    "quillmere-render",
    "FILE",
    "Plays one pass of a GIF as the control shows it and writes every frame shown, or seeks\n"
    "to the frames selected. Give --out, --export or both; each folder may be missing or an\n"
    "empty folder. DIR or DIR2 - writes one selected frame to standard output.",
    kOptions,
    "FILE - reads standard input. The memory budget covers the load, the frame being drawn and\n"
    "the frame being exported.\n"
    "Exit status: 0 written, 1 FILE is not a GIF the control shows or lacks a frame\n"
    "selected, 2 FILE cannot be read or the output cannot be written or drawn within the\n"
    "budget, 3 the command line is wrong; stopped by a signal, nothing is left behind.",
    kExitUsage,
};

// Compared with the path as typed, not as resolved: a folder that is really called "-" can still
// be given as "./-", which compares unequal.
constexpr std::string_view kStandardOutput = "-";

// What goes to standard output: one frame, painted (as PNG) or exported (as GIF).
enum class ToStandardOutput { Nothing, Png, Gif };

// Once ReadOptions has succeeded, one of two states holds. Either Stdout is Nothing and at least
// one folder is set, or Stdout names a kind, both folders are empty and Frames is present. main
// relies on this and does not check it again.
struct Options {
    fs::path OutDir;     // the painted frames as PNG and frames.json; empty: none
    fs::path ExportDir;  // each frame's exported GIF; empty: none
    ToStandardOutput Stdout = ToStandardOutput::Nothing;
    std::optional<quillmere::tools::FrameSelection> Frames;  // absent: one pass
    bool Grey = false;   // grey tones, then (with Invert too) inverted
    bool Invert = false;
    RenderSettings Settings;
};

// from_chars skips no spaces and accepts no plus sign, and it reports a number too large for 32
// bits as an error. Empty text is an error too, while "-5" is accepted.
std::optional<int32_t> ParseInt(std::string_view text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing end with the end of the text refuses trailing characters: "12px" parses as 12 but
    // stops at the "p", so it counts as no number.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Both bounds are allowed values: with 0 and 3, "3" passes and "4" gives nothing.
std::optional<int32_t> ParseIntIn(std::string_view text, int32_t low, int32_t high) {
    const auto value = ParseInt(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

// "RRGGBB" (or "#RRGGBB"), red first, to a colour with red in the low byte.
std::optional<quillmere::platform::COLORREF> ParseColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // Requiring exactly six digits refuses short forms such as "fff" and keeps the value within 24
    // bits, so the parse below cannot overflow.
    if (text.size() != 6) return std::nullopt;
    uint32_t rgb = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rgb, 16);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    // Each cast keeps the low eight bits of the shifted value. "FF8000" is read as 0xFF8000, so
    // the shifts by 16, 8 and 0 give 255, 128 and 0.
    return quillmere::platform::RGB(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                    static_cast<uint8_t>(rgb));
}

// "A<sep>B" into two integers.
std::optional<std::pair<int32_t, int32_t>> ParsePair(std::string_view text, char separator) {
    // Splits at the first separator only. "3,-4" gives 3 and -4, while "1,2,3" leaves "2,3" as the
    // second part, which ParseInt refuses, as it does an empty part.
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    const auto first = ParseInt(text.substr(0, at));
    const auto second = ParseInt(text.substr(at + 1));
    if (!first || !second) return std::nullopt;
    return std::make_pair(*first, *second);
}

// The frames and where they go: folders, or one frame on standard output.
std::optional<std::string> ReadSelection(const quillmere::tools::Arguments& args, Options& options) {
    namespace tools = quillmere::tools;
    // Needs OutDir and ExportDir already filled in, so ReadOptions calls it last. A returned text
    // is the problem to report; nothing means the options agree with each other.
    const auto frames = args.Value("--frames");
    const auto frame = args.Value("--frame");
    if (frames && frame) return "give --frames or --frame, not both";
    if (frames) {
        options.Frames = tools::FrameSelection::Parse(*frames);
        if (!options.Frames) return tools::BadValue("--frames", *frames);
    }
    if (frame) {
        options.Frames = tools::FrameSelection::ParseOne(*frame);
        if (!options.Frames) return tools::BadValue("--frame", *frame);
    }
    // Both answers are taken before the paths are cleared further down, because afterwards nothing
    // in the paths tells that "-" was given.
    const bool outToStdout = options.OutDir == fs::path(kStandardOutput);
    const bool exportToStdout = options.ExportDir == fs::path(kStandardOutput);
    const auto format = args.Value("--format");
    if (format && *format != "png" && *format != "gif") return tools::BadValue("--format", *format);
    if (outToStdout || exportToStdout) {
        // Refuses "-" together with a folder as well as "-" given twice, since either way both
        // paths are filled.
        if (!options.OutDir.empty() && !options.ExportDir.empty()) {
            return "standard output takes one frame of one kind: give --out - or --export - alone";
        }
        if (!options.Frames) return "standard output takes one frame: give --frame N";
        if (exportToStdout && format == "png") return "--export - writes the frame's GIF, not a PNG";
        // The whole "or" is the condition of the choice. An absent --format compares unequal to
        // "gif", so --out - alone gives PNG, and --export - gives GIF with or without --format
        // gif.
        options.Stdout = exportToStdout || format == "gif" ? ToStandardOutput::Gif : ToStandardOutput::Png;
        // With the paths emptied, main makes no OutputFolder for them; otherwise "-" would be
        // taken as the name of a folder.
        options.OutDir.clear();
        options.ExportDir.clear();
    } else if (format) {
        return "--format chooses what -o - writes; a folder takes PNGs (--out) or GIFs (--export)";
    }
    // Stdout has to be part of this test because the branch above has just emptied both paths for
    // a run to standard output.
    if (options.OutDir.empty() && options.ExportDir.empty() && options.Stdout == ToStandardOutput::Nothing) {
        return "no output folder given (--out DIR or --export DIR2)";
    }
    return std::nullopt;
}

// Returns what is wrong with a value, or nothing when the options were read.
std::optional<std::string> ReadOptions(const quillmere::tools::Arguments& args, Options& options) {
    RenderSettings& s = options.Settings;
    options.Grey = args.Has("--grey");
    options.Invert = args.Has("--invert");
    if (const auto out = args.Value("--out")) options.OutDir = fs::path(std::string(*out));
    if (const auto out = args.Value("--export")) options.ExportDir = fs::path(std::string(*out));
    std::optional<std::string> problem;
    // Runs take on the option's value when it was given; a value it refuses is the problem.
    const auto read = [&](std::string_view name, auto take) {
        // An absent option leaves the default in Settings untouched. After the first problem no
        // later value is taken, so the one reported is the first in the order of the calls below,
        // not in the order typed.
        const auto value = args.Value(name);
        if (!value || problem || take(*value)) return;
        problem = quillmere::tools::BadValue(name, *value);
    };
    read("--background", [&](std::string_view value) {
        const auto colour = ParseColour(value);
        if (colour) s.HostBackground = *colour;
        return colour.has_value();
    });
    read("--solid", [&](std::string_view value) {
        // Assigned directly, unlike the host background, because this setting is itself optional:
        // empty stands for no solid background.
        s.SolidBackground = ParseColour(value);
        return s.SolidBackground.has_value();
    });
    read("--mirror", [&](std::string_view value) {
        const auto mirror = ParseIntIn(value, 0, 3);
        if (mirror) s.Mirrored = *mirror;
        return mirror.has_value();
    });
    read("--stretch", [&](std::string_view value) {
        const auto stretch = ParseIntIn(value, 0, 4);
        if (stretch) s.Stretch = *stretch;
        return stretch.has_value();
    });
    read("--offset", [&](std::string_view value) {
        const auto offset = ParsePair(value, ',');
        // The pair is complete or absent, so both offsets change together or neither does.
        // Negative offsets are accepted.
        if (offset) std::tie(s.OffsetX, s.OffsetY) = *offset;
        return offset.has_value();
    });
    read("--size", [&](std::string_view value) {
        const auto size = ParsePair(value, 'x');
        // Both sides must lie in 1 to 65535. "640x480" passes, while "0x10" splits at the "x" into
        // 0 and 10 and is refused for its zero width, not read as hexadecimal.
        if (!size || size->first < 1 || size->second < 1 || size->first > 65535 || size->second > 65535) {
            return false;
        }
        s.WidthPx = size->first;
        s.HeightPx = size->second;
        return true;
    });
    read(quillmere::tools::kMaxMemoryOption.Name, [&](std::string_view value) {
        s.MemoryBudgetBytes = quillmere::tools::ParseMemoryBudget(value);
        return s.MemoryBudgetBytes.has_value();
    });
    // A bad value is reported before any conflict between --frames, --frame, --format and the
    // destinations, which are checked only when every value was read.
    if (problem) return problem;
    return ReadSelection(args, options);
}

// Whether two folder names, as given, name one folder.
bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code error;
    // The output folders may not exist yet, so weakly_canonical is used: it resolves links in the
    // part of the path that exists and tidies the rest by its text. That way "out" and "x/../out"
    // compare equal.
    return fs::weakly_canonical(fs::absolute(a, error), error) ==
           fs::weakly_canonical(fs::absolute(b, error), error);
}

std::string FrameFileName(int32_t frame, const char* extension) {
    // Numbers are padded to four digits and grow beyond that: 7 gives frame-0007.png and 12345
    // gives frame-12345.png. With a three-letter extension even the longest 32-bit number needs 22
    // characters with its terminator, so the buffer holds it.
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.%s", frame, extension);
    return name;
}

bool WriteBytes(const fs::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers all
    // three steps. Flushing here brings out an error such as a full disk, which would go unnoticed
    // if it first arose in the destructor.
    return bool(out.flush());
}

bool WriteFramesJson(const fs::path& path, const std::vector<CapturedFrame>& frames) {
    std::ofstream out(path, std::ios::binary);
    out << "[";
    for (size_t i = 0; i < frames.size(); ++i) {
        // The separator goes before each entry, so no comma follows the last one. With no frames
        // the output is "[", a line break and "]", still a valid empty array.
        out << (i ? ",\n " : "\n ") << "{\"Frame\": " << frames[i].Frame
            << ", \"DisplayMs\": " << frames[i].DisplayMs << "}";
    }
    out << "\n]\n";
    return bool(out.flush());
}

// A failed write, with the system's reason when it gave one (errno cleared before the write).
std::string WriteProblem(const fs::path& path) {
    return "cannot write " + path.string() + (errno != 0 ? ": " + std::string(std::strerror(errno)) : "");
}

// What exporting a frame holds at most: the GIF of the largest frame, while it is written.
uint64_t ExportBytes(const quillmere::ucAniGIF& control) {
    // Takes the largest need, not the sum, because the sink exports one frame at a time. The
    // result is 0 when no frame has a picture, and main then leaves exporting out of its budget
    // message.
    uint64_t most = 0;
    for (const quillmere::FrameRecord& frame : control.Movie().Frames()) {
        if (frame.Width < 1 || frame.Height < 1) continue;  // no picture, so nothing held
        most = std::max(
            most, quillmere::movie::FrameGifPeakBytes(uint64_t(frame.Width), uint64_t(frame.Height)));
    }
    return most;
}

std::string Mebibytes(uint64_t bytes) {
    // Adding one less than a mebibyte before dividing rounds up: 1 byte prints as 1 MiB, and an
    // exact multiple stays as it is.
    return std::to_string((bytes + quillmere::control::kMebibyte - 1) / quillmere::control::kMebibyte) +
           " MiB";
}

}  // namespace

// The order matters: command line, output targets, input, load, budget and selection are all
// checked before a folder is created. Drawing then fills the folders, and publishing comes last.
// An early return therefore happens before the targets receive their frames.
int main(int argc, char** argv) {
    namespace tools = quillmere::tools;
    const tools::CommandLine line = tools::CommandLine::Read(kTool, argc, argv);
    if (line.Exit) return *line.Exit;
    Options options;
    if (const auto problem = ReadOptions(line.Args, options)) return tools::UsageError(kTool, *problem);

    // Before any other thread starts; from here a stop removes the staging folders.
    tools::StopCleanup& cleanup = tools::StopCleanup::Start();
    std::optional<OutputFolder> pngFolder;
    std::optional<OutputFolder> gifFolder;
    if (!options.OutDir.empty()) pngFolder.emplace(options.OutDir, &cleanup);
    if (!options.ExportDir.empty()) gifFolder.emplace(options.ExportDir, &cleanup);
    if (pngFolder && gifFolder && SameFolder(pngFolder->Target(), gifFolder->Target())) {
        return tools::UsageError(kTool, "--out and --export name the same folder");
    }
    // Both targets are checked before the input is read, so an unusable folder is reported without
    // waiting for a load or for standard input. For a run to standard output both are empty and
    // the loop does nothing.
    for (const auto* folder : {&pngFolder, &gifFolder}) {
        if (!*folder) continue;
        if (const auto problem = (*folder)->CheckTarget()) {
            return tools::Failure(kTool, kExitUnreadable, *problem);
        }
    }

    tools::Input input = tools::ReadInput(line.Args.Operand());
    if (!input.Problem.empty()) {
        return tools::Failure(kTool, kExitUnreadable, input.Name + ": " + input.Problem);
    }

    // The verdict on the file is the one every tool gives, from the load whose frames are then
    // shown; what drawing them adds must fit in what the load leaves of the budget.
    const RenderSettings& settings = options.Settings;
    tools::GifLoad load(input.Bytes, settings);
    if (!load.Loaded()) return tools::Failure(kTool, kExitNotShown, input.Name + ": " + load.Refusal());
    // The control holds its own copy now; drawing and exporting have the budget beside the load.
    std::vector<uint8_t>().swap(input.Bytes);
    if (const auto cutShort = load.CutShortWarning(input.Name)) tools::Warning(kTool, *cutShort);
    quillmere::host::headless::LoadedAnimation<quillmere::ucAniGIF>& animation = load.Animation();
    const uint64_t loadBytes = load.Control().MemoryAccounted();
    const uint64_t budget =
        settings.MemoryBudgetBytes.value_or(quillmere::control::kDefaultMemoryBudgetBytes);
    const uint64_t drawBytes = animation.ShowingBytes();
    const bool exporting = gifFolder || options.Stdout == ToStandardOutput::Gif;
    const uint64_t exportBytes = exporting ? ExportBytes(load.Control()) : 0;
    const ScreenSize drawn = quillmere::host::headless::BackBufferSize(settings, animation.Screen());
    const std::string drawnSize =
        std::to_string(drawn.WidthPx) + " x " + std::to_string(drawn.HeightPx) + " px";
    // The sizes are unsigned, so a plain subtraction would wrap to a huge number when the load
    // exceeds the budget; the room is 0 in that case.
    const uint64_t room = loadBytes > budget ? 0 : budget - loadBytes;
    // The tests must stay in this order: the last subtraction is reached only when drawBytes fits
    // in room, so it cannot wrap. With a budget of 100 and a load of 60 the room is 40; drawing
    // takes 30, which leaves 10, so an export of 12 is refused.
    if (loadBytes > budget || drawBytes > room || exportBytes > room - drawBytes) {
        // The exported frames are at their own size, whatever the size drawn.
        const bool sizeHelps = exportBytes <= room;
        return tools::Failure(kTool, kExitUnreadable,
                              input.Name + ": drawing it at " + drawnSize +
                                  (exportBytes ? " and exporting its frames take " : " takes ") +
                                  Mebibytes(drawBytes + exportBytes) + " beside the " + Mebibytes(loadBytes) +
                                  " of the load, over the memory budget of " + Mebibytes(budget) +
                                  (sizeHelps ? " (give a smaller --size or a larger --max-memory)"
                                             : " (give a larger --max-memory)"));
    }

    // The frames selected, which the file must have; standard output takes exactly one.
    std::vector<int32_t> selected;
    if (options.Frames) {
        // Selections such as -1 or "2-" depend on the number of frames, so they become actual
        // frames only now that the file is loaded. The result is either the list or a text about
        // what is missing.
        const auto frames = options.Frames->In(load.Control().FrameCount());
        if (const auto* missing = std::get_if<std::string>(&frames)) {
            return tools::Failure(kTool, kExitNotShown, input.Name + ": " + *missing);
        }
        selected = std::get<std::vector<int32_t>>(frames);
        // The count is known only here, so "--frames 3" is accepted for standard output and
        // "--frames 1-3" is not. The message reads the value of --frames unconditionally, which
        // relies on a --frame selection giving exactly one frame.
        if (options.Stdout != ToStandardOutput::Nothing && selected.size() != 1) {
            return tools::UsageError(kTool, "standard output takes one frame, and --frames " +
                                                std::string(*line.Args.Value("--frames")) + " selects " +
                                                std::to_string(selected.size()));
        }
    }

    // Made only after the load, the budget and the selection have passed, so a refusal up to this
    // point creates no folder.
    for (auto* folder : {&pngFolder, &gifFolder}) {
        if (!*folder) continue;
        if (const auto problem = (*folder)->Create()) {
            return tools::Failure(kTool, kExitUnreadable, "cannot make a folder: " + *problem);
        }
    }

    // The colours change through the control's palette calls before the first frame is shown.
    quillmere::ucAniGIF& control = animation.Gif();
    const auto recolour = [&](quillmere::ucAniGIF& shown) {
        if (options.Grey) quillmere::control::ShowInGreyTones(shown);
        if (options.Invert) quillmere::control::InvertColours(shown);
    };

    // Frames keep only their number and display time here; the pixels go straight to disk.
    std::vector<CapturedFrame> written;
    // The sink can answer only true or false, so it leaves the exit status and message here. Each
    // path that returns false must set both first, since main reports them when the outcome is
    // SinkStopped.
    int sinkStatus = 0;
    std::string sinkError;
    const auto sink = [&](const CapturedFrame& frame) {
        if (frame.WidthPx < 1 || frame.HeightPx < 1) {
            sinkStatus = kExitNotShown;
            sinkError = input.Name + " has no visible area";
            return false;
        }
        // Kept until the sink returns, so it spans every write made for this frame. The write of
        // frames.json below takes its own.
        const auto hold = cleanup.Hold();
        errno = 0;
        if (options.Stdout != ToStandardOutput::Nothing) {
            const quillmere::PictureRef picture =
                options.Stdout == ToStandardOutput::Gif ? control.AnimatedGIF() : nullptr;
            // A missing picture is an error here, unlike for a folder, because the one frame asked
            // for would leave standard output empty. Past this test a null picture can only mean
            // that PNG was chosen.
            if (options.Stdout == ToStandardOutput::Gif && !picture) {
                sinkStatus = kExitNotShown;
                sinkError = input.Name + ": frame " + std::to_string(frame.Frame) + " has no pixels to export";
                return false;
            }
            const bool sent = picture ? quillmere::tools::WriteStream(stdout, picture->Bytes())
                                         : quillmere::tools::WritePngRgb(stdout, frame.Rgb, frame.WidthPx,
                                                                          frame.HeightPx);
            if (!sent) {
                sinkStatus = kExitUnreadable;
                sinkError = "cannot write to standard output" +
                            (errno != 0 ? ": " + std::string(std::strerror(errno)) : std::string());
                return false;
            }
        }
        if (pngFolder) {
            // The name comes from the frame's own number, not from a count of files written, so
            // the PNG and the GIF of one frame carry the same number in their two folders.
            const fs::path path = pngFolder->Path() / FrameFileName(frame.Frame, "png");
            if (!quillmere::tools::WritePngRgb(path.string(), frame.Rgb, frame.WidthPx,
                                               frame.HeightPx)) {
                sinkStatus = kExitUnreadable;
                sinkError = WriteProblem(path);
                return false;
            }
        }
        if (gifFolder) {
            // A frame without pixels has no picture, and so no file.
            if (const quillmere::PictureRef picture = control.AnimatedGIF()) {
                const fs::path path = gifFolder->Path() / FrameFileName(frame.Frame, "gif");
                if (!WriteBytes(path, picture->Bytes())) {
                    sinkStatus = kExitUnreadable;
                    sinkError = WriteProblem(path);
                    return false;
                }
            }
        }
        // Reached only when every write for the frame has succeeded, so frames.json lists no frame
        // whose file failed.
        written.push_back(CapturedFrame{frame.Frame, frame.DisplayMs, frame.WidthPx,
                                        frame.HeightPx, {}});
        return true;
    };
    // Both ways of playing use the same sink and recolouring, so a change to either affects full
    // passes and selections alike.
    const RecordOutcome outcome = options.Frames ? animation.RecordFrames(selected, sink, recolour)
                                                 : animation.RecordOnePass(sink, recolour);

    // Handled apart from the other outcomes because the drawing size is at fault, not the file: it
    // exits with 2 and suggests --size, while the general case below exits with 1.
    if (outcome == RecordOutcome::TooLarge) {
        return tools::Failure(
            kTool, kExitUnreadable,
            input.Name + ": a " + drawnSize + " drawing is larger than any surface (give a smaller --size)");
    }
    if (outcome == RecordOutcome::SinkStopped) return tools::Failure(kTool, sinkStatus, sinkError);
    if (outcome != RecordOutcome::Recorded) {
        return tools::Failure(kTool, kExitNotShown, input.Name + ": " + std::string(to_string(outcome)));
    }
    // Written once, after the last frame, since only then is the list complete, and before
    // publishing, so that it moves into place together with the PNGs. A run with --export alone
    // writes no such list.
    if (pngFolder) {
        const auto hold = cleanup.Hold();
        const fs::path path = pngFolder->Path() / "frames.json";
        errno = 0;
        if (!WriteFramesJson(path, written)) {
            return tools::Failure(kTool, kExitUnreadable, WriteProblem(path));
        }
    }
    // Until this step the files are in each folder's Path(), not yet in its Target(). It comes
    // after every write has succeeded, so a failed frame or list returns before anything is
    // published.
    for (auto* folder : {&pngFolder, &gifFolder}) {
        if (!*folder) continue;
        if (const auto problem = (*folder)->Publish()) {
            return tools::Failure(kTool, kExitUnreadable, "cannot move the frames into place: " + *problem);
        }
    }
    return 0;
}
