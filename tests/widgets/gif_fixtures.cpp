// SPDX-License-Identifier: MIT
#include "gif_fixtures.h"

#include "support/gif_builder.h"

namespace quillmere::testing {
namespace {

// The explicit size keeps zero bytes inside the GIF, and QByteArray copies the data, so the vector
// may go away afterwards.
QByteArray ToBytes(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

}  // namespace

QByteArray SolidFrames(const std::vector<QColor>& colors, const std::vector<int>& delaysCs, std::optional<int> loops) {
    RgbTable table;
    // rgb() is 0xAARRGGBB and the mask drops the alpha: red goes from 0xffff0000 to 0xff0000.
    for (const QColor& color : colors) table.push_back(color.rgb() & 0xffffffu);
    GifBuilder gif(4, 2);
    gif.GlobalTable(table);
    if (loops) gif.Loop(uint16_t(*loops));
    // Frame i fills its eight pixels with table index i, so delaysCs needs at least as many
    // entries as colors, and the index has to fit in a byte.
    for (size_t i = 0; i < colors.size(); ++i) {
        gif.Control({.Disposal = 1, .DelayCs = uint16_t(delaysCs[i])});
        gif.Image({.Width = 4, .Height = 2, .Indices = std::vector<uint8_t>(8, uint8_t(i))});
    }
    return ToBytes(gif.Trailer().Bytes());
}

QByteArray RedGreenBlue() { return SolidFrames({Qt::red, Qt::green, Qt::blue}, {2, 2, 2}); }

QByteArray HalfTransparent() {
    GifBuilder gif(4, 2);
    gif.GlobalTable({0xff0000, 0x000000});
    gif.Control({.TransparentIndex = 1});
    gif.Image({.Width = 4, .Height = 2, .Indices = Pixels({"0011", "0011"})});
    return ToBytes(gif.Trailer().Bytes());
}

}  // namespace quillmere::testing
