// Command-line renderer: plays one pass of a GIF in the headless host and writes each shown frame,
// as the control paints it and as the control exports it.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>  // mkdtemp
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "control/ucAniGIF.h"
#include "host/headless/frame_recorder.h"
#include "memory_option.h"
#include "palette/palette_transforms.h"
#include "platform/file.h"
#include "platform/picture.h"
#include "png_writer.h"

namespace {

namespace fs = std::filesystem;
using quillmere::host::headless::CapturedFrame;
using quillmere::host::headless::RecordOutcome;
using quillmere::host::headless::RenderSettings;

constexpr int kExitNotShown = 1;     // the file is not a GIF the control shows
constexpr int kExitUnreadable = 2;   // the input cannot be read or the output cannot be written
constexpr int kExitUsage = 3;

constexpr std::string_view kUsage =
    "usage: quillmere-render FILE [--out DIR] [--export DIR2] [--grey] [--invert] "
    "[--background RRGGBB] [--mirror 0..3] [--offset X,Y] [--solid RRGGBB] [--stretch 0..4] "
    "[--size WxH] [--max-memory MIB]";

struct Options {
    std::string InputPath;
    fs::path OutDir;     // the painted frames as PNG and frames.json; empty: none
    fs::path ExportDir;  // each frame's exported GIF; empty: none
    bool Grey = false;   // grey tones, then (with Invert too) inverted
    bool Invert = false;
    RenderSettings Settings;
};

std::optional<int32_t> ParseInt(std::string_view text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int32_t> ParseIntIn(std::string_view text, int32_t low, int32_t high) {
    const auto value = ParseInt(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

// "RRGGBB" (or "#RRGGBB"), red first, to a colour with red in the low byte.
std::optional<quillmere::platform::COLORREF> ParseColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    uint32_t rgb = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rgb, 16);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return quillmere::platform::RGB(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                    static_cast<uint8_t>(rgb));
}

// "A<sep>B" into two integers.
std::optional<std::pair<int32_t, int32_t>> ParsePair(std::string_view text, char separator) {
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    const auto first = ParseInt(text.substr(0, at));
    const auto second = ParseInt(text.substr(at + 1));
    if (!first || !second) return std::nullopt;
    return std::make_pair(*first, *second);
}

// Returns an error message, or nothing when the options were read.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options) {
    RenderSettings& s = options.Settings;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("--")) {
            if (!options.InputPath.empty()) return "more than one input file given";
            options.InputPath = arg;
            continue;
        }
        if (arg == "--grey" || arg == "--invert") {
            (arg == "--grey" ? options.Grey : options.Invert) = true;
            continue;
        }
        if (i + 1 >= argc) return std::string(arg) + " needs a value";
        const std::string_view value = argv[++i];
        const auto bad = [&] { return "bad value for " + std::string(arg) + ": " + std::string(value); };
        if (arg == "--out") {
            options.OutDir = fs::path(std::string(value));
        } else if (arg == "--export") {
            options.ExportDir = fs::path(std::string(value));
        } else if (arg == "--background") {
            const auto colour = ParseColour(value);
            if (!colour) return bad();
            s.HostBackground = *colour;
        } else if (arg == "--solid") {
            const auto colour = ParseColour(value);
            if (!colour) return bad();
            s.SolidBackground = *colour;
        } else if (arg == "--mirror") {
            const auto mirror = ParseIntIn(value, 0, 3);
            if (!mirror) return bad();
            s.Mirrored = *mirror;
        } else if (arg == "--stretch") {
            const auto stretch = ParseIntIn(value, 0, 4);
            if (!stretch) return bad();
            s.Stretch = *stretch;
        } else if (arg == "--offset") {
            const auto offset = ParsePair(value, ',');
            if (!offset) return bad();
            s.OffsetX = offset->first;
            s.OffsetY = offset->second;
        } else if (arg == "--size") {
            const auto size = ParsePair(value, 'x');
            if (!size || size->first < 1 || size->second < 1 || size->first > 65535 ||
                size->second > 65535) {
                return bad();
            }
            s.WidthPx = size->first;
            s.HeightPx = size->second;
        } else if (arg == quillmere::tools::kMaxMemoryOption) {
            const auto budget = quillmere::tools::ParseMemoryBudget(value);
            if (!budget) return bad();
            s.MemoryBudgetBytes = *budget;
        } else {
            return "unknown option " + std::string(arg);
        }
    }
    if (options.InputPath.empty()) return "no input file given";
    if (options.OutDir.empty() && options.ExportDir.empty()) {
        return "no output directory given (--out DIR or --export DIR2)";
    }
    if (options.OutDir == options.ExportDir) return "--out and --export name the same directory";
    return std::nullopt;
}

// The frames go into a fresh directory beside DIR, which takes DIR's name only once every file is
// written; a failed render leaves nothing behind.
class StagingDirectory {
public:
    explicit StagingDirectory(const fs::path& target) : Target_(target) {}
    ~StagingDirectory() {
        if (!Path_.empty()) {
            std::error_code ignored;
            fs::remove_all(Path_, ignored);
        }
    }
    StagingDirectory(const StagingDirectory&) = delete;
    StagingDirectory& operator=(const StagingDirectory&) = delete;

    bool Create() {
        const fs::path parent = Target_.has_parent_path() ? Target_.parent_path() : fs::path(".");
        std::string pattern =
            (parent / ("." + Target_.filename().string() + ".partial-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) return false;
        Path_ = pattern;
        return true;
    }
    const fs::path& Path() const { return Path_; }

    // Renaming onto an empty directory replaces it; anything else at the target makes this fail.
    bool Publish(std::error_code& error) {
        fs::rename(Path_, Target_, error);
        if (error) return false;
        Path_.clear();
        return true;
    }

private:
    fs::path Target_;
    fs::path Path_;
};

std::string FrameFileName(int32_t frame, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.%s", frame, extension);
    return name;
}

bool WriteBytes(const fs::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out.flush());
}

// An output directory must be new or empty.
std::optional<std::string> CheckOutputDir(const fs::path& dir) {
    std::error_code statError;
    if (dir.empty() || !fs::exists(dir, statError)) return std::nullopt;
    if (fs::is_directory(dir, statError) && fs::is_empty(dir, statError)) return std::nullopt;
    return dir.string() + " already exists and is not an empty directory";
}

bool WriteFramesJson(const fs::path& path, const std::vector<CapturedFrame>& frames) {
    std::ofstream out(path, std::ios::binary);
    out << "[";
    for (size_t i = 0; i < frames.size(); ++i) {
        out << (i ? ",\n " : "\n ") << "{\"Frame\": " << frames[i].Frame
            << ", \"DisplayMs\": " << frames[i].DisplayMs << "}";
    }
    out << "\n]\n";
    return bool(out.flush());
}

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "quillmere-render: %s\n", message.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const auto error = ParseOptions(argc, argv, options)) {
        return Fail(kExitUsage, *error + "\n" + std::string(kUsage));
    }
    for (const fs::path& dir : {options.OutDir, options.ExportDir}) {
        if (const auto error = CheckOutputDir(dir)) return Fail(kExitUnreadable, *error);
    }

    const auto file = quillmere::platform::ReadWholeFile(options.InputPath);
    if (file.Outcome != quillmere::platform::FileReadOutcome::Read) {
        return Fail(kExitUnreadable, "cannot read " + options.InputPath + ": " +
                                         std::string(to_string(file.Outcome)));
    }

    std::optional<StagingDirectory> pngStaging;
    std::optional<StagingDirectory> gifStaging;
    struct Output {
        const fs::path* Dir;
        std::optional<StagingDirectory>* Staging;
    };
    const Output outputs[] = {{&options.OutDir, &pngStaging}, {&options.ExportDir, &gifStaging}};
    for (const Output& output : outputs) {
        if (output.Dir->empty()) continue;
        output.Staging->emplace(*output.Dir);
        if (!(*output.Staging)->Create()) {
            return Fail(kExitUnreadable, "cannot create a directory beside " + output.Dir->string() +
                                             ": " + std::strerror(errno));
        }
    }

    // The colours change through the control's palette calls once it is loaded; the control is
    // kept to read each frame's export while that frame is shown.
    quillmere::ucAniGIF* control = nullptr;
    const auto afterLoad = [&](quillmere::ucAniGIF& loaded) {
        control = &loaded;
        if (options.Grey) quillmere::palette::ShowInGreyTones(loaded);
        if (options.Invert) quillmere::palette::InvertColours(loaded);
    };

    // Frames keep only their number and display time here; the pixels go straight to disk.
    std::vector<CapturedFrame> written;
    int sinkStatus = 0;
    std::string sinkError;
    const auto sink = [&](const CapturedFrame& frame) {
        if (frame.WidthPx < 1 || frame.HeightPx < 1) {
            sinkStatus = kExitNotShown;
            sinkError = options.InputPath + " has no visible area";
            return false;
        }
        if (pngStaging) {
            const fs::path path = pngStaging->Path() / FrameFileName(frame.Frame, "png");
            if (!quillmere::tools::WritePngRgb(path.string(), frame.Rgb, frame.WidthPx,
                                               frame.HeightPx)) {
                sinkStatus = kExitUnreadable;
                sinkError = "cannot write " + path.string();
                return false;
            }
        }
        if (gifStaging) {
            // A frame without pixels has no picture, and so no file.
            if (const quillmere::PictureRef picture = control->AnimatedGIF()) {
                const fs::path path = gifStaging->Path() / FrameFileName(frame.Frame, "gif");
                if (!WriteBytes(path, picture->Bytes())) {
                    sinkStatus = kExitUnreadable;
                    sinkError = "cannot write " + path.string();
                    return false;
                }
            }
        }
        written.push_back(CapturedFrame{frame.Frame, frame.DisplayMs, frame.WidthPx,
                                        frame.HeightPx, {}});
        return true;
    };
    const RecordOutcome outcome = quillmere::host::headless::RenderOnePass<quillmere::ucAniGIF>(
        file.Bytes, options.Settings, sink, afterLoad);

    if (outcome == RecordOutcome::NotLoaded) {
        return Fail(kExitNotShown, options.InputPath + " is not a GIF that can be shown");
    }
    if (outcome == RecordOutcome::SinkStopped) return Fail(sinkStatus, sinkError);
    if (outcome != RecordOutcome::Recorded) {
        return Fail(kExitNotShown, options.InputPath + ": " + std::string(to_string(outcome)));
    }
    if (pngStaging && !WriteFramesJson(pngStaging->Path() / "frames.json", written)) {
        return Fail(kExitUnreadable, "cannot write frames.json");
    }
    for (const Output& output : outputs) {
        std::error_code publishError;
        if (*output.Staging && !(*output.Staging)->Publish(publishError)) {
            return Fail(kExitUnreadable, "cannot move the frames to " + output.Dir->string() + ": " +
                                             publishError.message());
        }
    }
    return 0;
}
