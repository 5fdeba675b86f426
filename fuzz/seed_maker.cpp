// SPDX-License-Identifier: MIT
// Writes the fuzz targets' seed corpora: small GIF streams built in code for the stream readers,
// their first image's LZW data for the decoder, and saved property bags holding them. Given the
// public corpus folder as well, it adds the LZW data and bags derived from its small files.
//
// Usage: qm_fuzz_seeds OUT_DIR [CORPUS_DIR]; writes OUT_DIR/<target>/<name>.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "control/control_record.h"
#include "movie/gif_parser.h"
#include "host/property_bag.h"
#include "platform/picture.h"
#include "support/gif_builder.h"

namespace {

namespace fs = std::filesystem;
namespace host = quillmere::host;
using quillmere::testing::GifBuilder;
using quillmere::testing::GifImage;
using quillmere::testing::GraphicControl;
using quillmere::testing::Pixels;
using quillmere::testing::RgbTable;
using Bytes = std::vector<uint8_t>;

constexpr uintmax_t kMaxDerivedLzwFile = 64 * 1024;
constexpr uintmax_t kMaxDerivedBagFile = 16 * 1024;

const RgbTable kFour = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

std::vector<uint8_t> Noise(size_t count, uint32_t seed) {
    std::vector<uint8_t> out(count);
    for (uint8_t& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

RgbTable Ramp(size_t entries) {
    RgbTable table(entries);
    for (size_t i = 0; i < entries; ++i) table[i] = static_cast<uint32_t>(i * 0x010101);
    return table;
}

// Streams that between them walk every kind of block and image the readers know.
std::vector<std::pair<std::string, Bytes>> GifSeeds() {
    std::vector<std::pair<std::string, Bytes>> seeds;
    seeds.emplace_back("one-frame", GifBuilder(4, 2).GlobalTable(kFour)
                                        .Image({0, 0, 4, 2, Pixels({"0123", "3210"})})
                                        .Trailer().Bytes());

    GifImage interlaced{1, 1, 5, 11, Noise(55, 7), kFour};
    for (uint8_t& i : interlaced.Indices) i &= 3;
    interlaced.Interlaced = true;
    seeds.emplace_back("interlaced-local-table",
                       GifBuilder(8, 12, "GIF87a").Image(interlaced).Trailer().Bytes());

    GifBuilder animation(6, 6);
    animation.GlobalTable(kFour).Loop(3).Comment("seed");
    for (uint8_t disposal = 0; disposal < 4; ++disposal) {
        animation.Control({disposal, uint16_t(5 * disposal), disposal == 2 ? 1 : std::optional<uint8_t>{}});
        animation.Image({disposal, disposal, 3, 3, Pixels({"123", "2.1", "321"})});
    }
    seeds.emplace_back("animation-disposals", animation.Trailer().Bytes());

    // 8-bit indices in noise fill the code table, so codes widen to 12 bits and stay there.
    seeds.emplace_back("full-code-table", GifBuilder(64, 64).GlobalTable(Ramp(256))
                                              .Image({0, 0, 64, 64, Noise(64 * 64, 3)})
                                              .Trailer().Bytes());

    GifImage pastScreen{2, 2, 4, 4, Noise(16, 5)};
    for (uint8_t& i : pastScreen.Indices) i &= 1;
    seeds.emplace_back("past-screen",
                       GifBuilder(3, 3).GlobalTable({0x000000, 0xFFFFFF}).Image(pastScreen).Bytes());

    Bytes cut = seeds[2].second;
    cut.resize(cut.size() * 2 / 3);
    seeds.emplace_back("cut-short", cut);
    return seeds;
}

// The decoder's input for the stream's first image: flags, width - 1, height - 1, the data.
std::optional<Bytes> LzwSeed(const Bytes& gif) {
    const quillmere::movie::ParsedGif rec = quillmere::movie::ParseGif(gif, UINT64_MAX);
    if (rec.Outcome.FrameCount == 0) return std::nullopt;
    const quillmere::FrameRecord& frame = rec.Frames[0];
    const size_t image = size_t(rec.DataBlocks[0].StartPos) - 1;
    if (image + 10 > gif.size()) return std::nullopt;
    const uint8_t packed = gif[image + 9];
    const size_t localTable = (packed & 0x80) ? 3 * (size_t{2} << (packed & 7)) : 0;
    const size_t start = image + 10 + localTable;
    if (start >= gif.size() || frame.Width == 0 || frame.Height == 0) return std::nullopt;
    const uint16_t w = static_cast<uint16_t>(frame.Width - 1), h = static_cast<uint16_t>(frame.Height - 1);
    Bytes seed = {static_cast<uint8_t>((packed & 0x40) ? 1 : 0), static_cast<uint8_t>(w),
                  static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8)};
    seed.insert(seed.end(), gif.begin() + static_cast<ptrdiff_t>(start), gif.end());
    return seed;
}

// A saved form holding the stream as the control's picture, next to one value of every kind.
std::optional<Bytes> BagSeed(const Bytes& gif) {
    host::PictureRef picture = quillmere::platform::Picture::FromGifBytes(gif);
    if (!picture) return std::nullopt;
    host::PropertyBag bag;
    bag.WriteProperty("myGIF", picture, host::PropertyValue{});
    bag.WriteProperty("Delay", int16_t{45}, int16_t{50});
    bag.WriteProperty("Stretch", int32_t{3}, int32_t{1});
    bag.WriteProperty("Enabled", host::kFalse16, host::kTrue16);
    bag.WriteProperty("Tag", host::ByteArray{'a', 'b'}, host::PropertyValue{});
    bag.WriteProperty("MouseIcon", host::PictureRef{}, int16_t{1});
    return bag.Contents();
}

void Write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR [CORPUS_DIR]\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    for (const auto& [name, gif] : GifSeeds()) {
        for (const char* target : {"gif_parser", "file_facts", "picture", "load"}) Write(out / target, name, gif);
        if (const auto lzw = LzwSeed(gif)) Write(out / "lzw_decoder", name, *lzw);
        if (const auto bag = BagSeed(gif)) Write(out / "property_bag", name, *bag);
    }
    if (argc == 3 && fs::is_directory(argv[2])) {
        // The corpus itself seeds the stream readers directly; these two read other forms.
        for (const auto& entry : fs::recursive_directory_iterator(argv[2])) {
            if (!entry.is_regular_file() || entry.path().extension() != ".gif") continue;
            const uintmax_t size = entry.file_size();
            if (size > kMaxDerivedLzwFile) continue;
            const Bytes gif = ReadFile(entry.path());
            const std::string name = "corpus-" + fs::relative(entry.path(), argv[2]).string();
            std::string flat = name;
            for (char& c : flat) c = c == '/' ? '-' : c;
            if (const auto lzw = LzwSeed(gif)) Write(out / "lzw_decoder", flat, *lzw);
            if (size > kMaxDerivedBagFile) continue;
            if (const auto bag = BagSeed(gif)) Write(out / "property_bag", flat, *bag);
        }
    }
    return 0;
}
