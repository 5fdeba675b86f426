// SPDX-License-Identifier: MIT
// Reading the two descriptors of a GIF stream: the logical screen's, after the signature, and
// an image's, after its separator.
#pragma once

#include <cstdint>
#include <optional>

#include "bytes/byte_reader.h"
#include "gif/gif_format.h"

namespace quillmere::gif {

struct ScreenDescriptor {
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Packed = 0;  // global table flag and size
    uint8_t BackgroundIndex = 0;
    uint8_t Aspect = 0;

    uint32_t GlobalTableEntries() const { return ColorTableEntries(Packed); }
};

struct ImageDescriptor {
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Packed = 0;  // local table flag and size, interlace flag

    uint32_t LocalTableEntries() const { return ColorTableEntries(Packed); }
    bool Interlaced() const { return (Packed & kInterlaceFlag) != 0; }
};

// The screen descriptor at the reader's position (just after the six signature bytes), leaving
// the reader at the global table; nullopt, with nothing read, when it is cut.
inline std::optional<ScreenDescriptor> ReadScreenDescriptor(bytes::ByteReader& reader) {
    if (!reader.Has(kHeaderBytes - kSignatureLength)) return std::nullopt;
    ScreenDescriptor screen;
    screen.Width = *reader.ReadU16LE();
    screen.Height = *reader.ReadU16LE();
    screen.Packed = *reader.ReadU8();
    screen.BackgroundIndex = *reader.ReadU8();
    screen.Aspect = *reader.ReadU8();
    return screen;
}

// The image descriptor at the reader's position (just after the separator), leaving the reader
// at the local table; nullopt, with nothing read, when it is cut. Inline, as the parser reads one
// per image.
inline std::optional<ImageDescriptor> ReadImageDescriptor(bytes::ByteReader& reader) {
    if (!reader.Has(kImageDescriptorBytes - 1)) return std::nullopt;
    ImageDescriptor image;
    image.Left = *reader.ReadU16LE();
    image.Top = *reader.ReadU16LE();
    image.Width = *reader.ReadU16LE();
    image.Height = *reader.ReadU16LE();
    image.Packed = *reader.ReadU8();
    return image;
}

}  // namespace quillmere::gif
