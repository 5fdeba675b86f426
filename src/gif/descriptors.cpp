// The screen and image descriptors, read all or nothing.
#include "gif/descriptors.h"

namespace quillmere::gif {
namespace {

// Both readers check the full length of their fixed-size record before reading any field. That
// check is what makes the unconditional dereferences valid, and it keeps the position unmoved when
// the record is cut. The fields must be read in file order, since each read advances the reader.
// Here 13 - 6 = 7 bytes.
constexpr uint64_t kScreenDescriptorBytes = kHeaderBytes - kSignatureLength;
constexpr uint64_t kImageFieldsBytes = kImageDescriptorBytes - 1;  // after the separator

}  // namespace

std::optional<ScreenDescriptor> ReadScreenDescriptor(ByteReader& reader) {
    if (!reader.Has(kScreenDescriptorBytes)) return std::nullopt;
    ScreenDescriptor screen;
    screen.Width = *reader.ReadU16LE();
    screen.Height = *reader.ReadU16LE();
    screen.Packed = *reader.ReadU8();
    screen.BackgroundIndex = *reader.ReadU8();
    screen.Aspect = *reader.ReadU8();
    return screen;
}

std::optional<ImageDescriptor> ReadImageDescriptor(ByteReader& reader) {
    if (!reader.Has(kImageFieldsBytes)) return std::nullopt;
    ImageDescriptor image;
    image.Left = *reader.ReadU16LE();
    image.Top = *reader.ReadU16LE();
    image.Width = *reader.ReadU16LE();
    image.Height = *reader.ReadU16LE();
    image.Packed = *reader.ReadU8();
    return image;
}

}  // namespace quillmere::gif
