// SPDX-License-Identifier: MIT
// Finds the reference renderings of a corpus GIF: a suite's expected frames, ImageMagick's and
// Pillow's composited frames, each tied to the control frame it shows.
#include "tools/corpus_references.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;

// Maps a GIF's path to the reference frames that exist for it on disk, and loads the pixels of one
// frame on request. The folder before the first slash decides how the suite's frames are found:
// through a .conf file, by numbered PNGs or through a table. The frames under _refs are looked up
// whatever the source. The finders record paths under 1-based frame numbers, and LoadReference
// later tells raw data from PNG by the recorded width.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A suite's test description: sections of "key = value" lines.
using IniFile = std::map<std::string, std::map<std::string, std::string>>;
// Keys that come before any [section] line land under the empty section name, and a repeated key
// keeps its last value. A file that cannot be opened gives an empty map.
IniFile ReadIni(const fs::path& path) {
    IniFile ini;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        // The first '=' splits the line, so a value may itself contain more of them.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        ini[section][Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
    }
    return ini;
}

// Blank items are dropped, so "a, ,b" gives "a" and "b", and a blank list gives no items at all.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!Trim(item).empty()) items.push_back(Trim(item));
    }
    return items;
}

// The file must hold at least width x height x 4 bytes; a shorter one gives nullopt, and bytes
// after that are ignored.
std::optional<RgbaImage> ReadRawRgba(const fs::path& path, int32_t width, int32_t height) {
    std::ifstream in(path, std::ios::binary);
    if (!in || width < 0 || height < 0) return std::nullopt;
    RgbaImage image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    in.read(reinterpret_cast<char*>(image.Rgba.data()), std::streamsize(image.Rgba.size()));
    if (in.gcount() != std::streamsize(image.Rgba.size())) return std::nullopt;
    return image;
}

// A second frame added under the same number replaces the first. Leaving the raw size at 0 marks
// the file as a PNG for LoadReference.
void Add(std::map<int32_t, ReferenceFrame>& frames, int32_t frameNumber, ReferenceKind kind,
         const fs::path& path, int32_t rawWidth = 0, int32_t rawHeight = 0) {
    frames[frameNumber] = ReferenceFrame{kind, path.string(), rawWidth, rawHeight};
}

// The number of the last image of each frame the suite shows: a frame is shown after each image
// that has a graphic control extension, the images without one before it included.
std::vector<int32_t> SuiteFrameEnds(const GifReading& reading, bool imageByImage) {
    std::vector<int32_t> ends;
    for (size_t i = 0; i < reading.Images.size(); ++i) {
        // With four images of which only the second has a control, the ends are 2 and 4: image 1
        // joins image 2, and image 3 joins the last one.
        if (imageByImage || reading.Images[i].HasControl || i + 1 == reading.Images.size()) {
            ends.push_back(int32_t(i) + 1);
        }
    }
    return ends;
}

void FindAncellFrames(const fs::path& folder, const std::string& name, const GifReading& reading,
                      FileReferences& refs) {
    const fs::path confPath = folder / (name + ".conf");
    if (!fs::exists(confPath)) return;
    // Not const, because looking up a missing key with [] inserts an empty value; a missing
    // "frames" key therefore counts as an empty list.
    IniFile conf = ReadIni(confPath);
    const std::vector<std::string> frames = SplitList(conf["config"]["frames"]);
    refs.SuiteFrameCount = frames.size();
    if (frames.empty()) {
        refs.SuiteExpectsNothing = true;
        return;
    }
    const int32_t width = std::atoi(conf["config"]["width"].c_str());
    const int32_t height = std::atoi(conf["config"]["height"].c_str());
    const std::vector<int32_t> ends = SuiteFrameEnds(reading, conf["config"]["force-animation"] == "yes");
    refs.SuiteMergesImages = ends.size() < reading.Images.size();
    // Frames and ends are paired by position. Names left over on the longer side get no entry,
    // though SuiteFrameCount still counts every listed frame.
    for (size_t e = 0; e < frames.size() && e < ends.size(); ++e) {
        auto& section = conf[frames[e]];
        if (section.count("pixels")) {
            Add(refs.Suite, ends[e], ReferenceKind::Suite, folder / section["pixels"], width, height);
        } else if (section.count("image")) {
            Add(refs.Suite, ends[e], ReferenceKind::Suite, folder / section["image"]);
        }
    }
}

// dir/<prefix><n>.png for n = 0, 1, ... until one is missing; n is zero-padded to `digits`.
void FindNumberedPngs(const fs::path& dir, const std::string& prefix, int digits,
                      ReferenceKind kind, std::map<int32_t, ReferenceFrame>& frames) {
    // The first gap stops the search, so files numbered after a missing one are not found. File
    // number 0 becomes frame 1.
    for (int32_t n = 0;; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%0*d", digits, n);
        const fs::path path = dir / (prefix + number + ".png");
        if (!fs::exists(path)) return;
        Add(frames, n + 1, kind, path);
    }
}

// The first three cells are the GIF's file name, a 0-based frame index and the PNG's path; lines
// with fewer are skipped. Trim also removes the carriage return that CRLF line ends leave on the
// last cell.
void FindPillowExpected(const fs::path& folder, const std::string& name, FileReferences& refs) {
    std::ifstream in(folder / "EXPECTED.tsv");
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string file, index, png;
        if (!std::getline(fields, file, '\t') || !std::getline(fields, index, '\t') ||
            !std::getline(fields, png, '\t')) {
            continue;
        }
        if (file != name + ".gif") continue;
        Add(refs.Suite, std::atoi(index.c_str()) + 1, ReferenceKind::Suite, folder / Trim(png));
    }
}

}  // namespace

std::optional<RgbaImage> LoadReference(const ReferenceFrame& frame) {
    if (frame.RawWidth > 0) return ReadRawRgba(frame.Path, frame.RawWidth, frame.RawHeight);
    return ReadPngRgba(frame.Path);
}

const char* to_string(ReferenceKind kind) {
    switch (kind) {
        case ReferenceKind::Suite: return "suite";
        case ReferenceKind::ImageMagick: return "ImageMagick";
        case ReferenceKind::Pillow: return "Pillow";
    }
    return "?";
}

FileReferences FindReferences(const std::string& corpusDir, const std::string& gifPath,
                              const GifReading& reading) {
    FileReferences refs;
    const size_t slash = gifPath.find('/');
    const std::string source = gifPath.substr(0, slash);
    // The 4 is the length of ".gif": "pillow/a.gif" has 12 characters and its slash at 6, so the
    // name is 12 - 6 - 1 - 4 = 1 character, "a". The path must contain a slash and end in such an
    // extension.
    const std::string name = gifPath.substr(slash + 1, gifPath.size() - slash - 1 - 4);
    const fs::path sourceDir = fs::path(corpusDir) / source;
    if (source == "ancell-suite") FindAncellFrames(sourceDir, name, reading, refs);
    if (source == "peterdn-suite") {
        FindNumberedPngs(sourceDir / "frames", name + "-", 1, ReferenceKind::Suite, refs.Suite);
    }
    if (source == "pillow") FindPillowExpected(sourceDir, name, refs);
    // FindAncellFrames has already set the count from the suite's own list, which can exceed the
    // frames tied to images; for other sources the count is what was found.
    if (source != "ancell-suite") refs.SuiteFrameCount = refs.Suite.size();
    const fs::path refDir = fs::path(corpusDir) / "_refs" / source / name;
    FindNumberedPngs(refDir, "im-", 3, ReferenceKind::ImageMagick, refs.ImageMagick);
    FindNumberedPngs(refDir, "pil-", 3, ReferenceKind::Pillow, refs.Pillow);
    return refs;
}

}  // namespace quillmere::testing
