// SPDX-License-Identifier: MIT
// Runs giflib's DGifSlurp over bytes in memory and copies out each image and its graphic control.
#include "support/giflib_oracle.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace quillmere::testing {
namespace {

// Position never passes Bytes.size(), so the subtraction in ReadFromMemory cannot wrap. The span
// owns nothing: the caller's bytes must stay alive until the file is closed.
struct MemoryStream {
    std::span<const uint8_t> Bytes;
    size_t Position = 0;
};

// Returning fewer bytes than wanted is how giflib learns that the data has ended: with 10 bytes
// left and 255 wanted, 10 are copied and returned, and the next call returns 0.
int ReadFromMemory(GifFileType* file, GifByteType* buffer, int wanted) {
    auto* stream = static_cast<MemoryStream*>(file->UserData);
    const size_t count =
        std::min(static_cast<size_t>(wanted), stream->Bytes.size() - stream->Position);
    std::memcpy(buffer, stream->Bytes.data() + stream->Position, count);
    stream->Position += count;
    return static_cast<int>(count);
}

// Later graphic controls replace earlier ones, as a walk over the blocks would take them.
void ReadControl(const SavedImage& saved, OracleImage& image) {
    for (int e = 0; e < saved.ExtensionBlockCount; ++e) {
        const ExtensionBlock& block = saved.ExtensionBlocks[e];
        if (block.Function != GRAPHICS_EXT_FUNC_CODE) continue;
        GraphicsControlBlock gcb;
        // The size test comes first, so a block of another length is not parsed. A block that
        // fails either test sets the flag and leaves the values of an earlier good control in
        // place.
        if (block.ByteCount != 4 ||
            DGifExtensionToGCB(block.ByteCount, block.Bytes, &gcb) != GIF_OK) {
            image.ControlUnusual = true;
            continue;
        }
        image.DelayCs = gcb.DelayTime;
        image.Disposal = gcb.DisposalMode;
        image.TransparentIndex = gcb.TransparentColor;
    }
}

}  // namespace

std::optional<std::vector<OracleImage>> DecodeWithGiflib(std::span<const uint8_t> gif) {
    MemoryStream stream{gif};
    int error = 0;
    GifFileType* file = DGifOpen(&stream, ReadFromMemory, &error);
    if (file == nullptr) return std::nullopt;
    std::optional<std::vector<OracleImage>> images;
    // A failed slurp leaves images empty, so a stream that breaks after some good images yields
    // nullopt rather than those images.
    if (DGifSlurp(file) == GIF_OK) {
        images.emplace();
        for (int i = 0; i < file->ImageCount; ++i) {
            const SavedImage& saved = file->SavedImages[i];
            OracleImage image{saved.ImageDesc.Left,           saved.ImageDesc.Top,
                              saved.ImageDesc.Width,          saved.ImageDesc.Height,
                              saved.ImageDesc.Interlace != 0, {}};
            const size_t count =
                static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height);
            // The raster belongs to giflib and goes away with DGifCloseFile, so the indices are
            // copied out first.
            image.Indices.assign(saved.RasterBits, saved.RasterBits + count);
            ReadControl(saved, image);
            images->push_back(std::move(image));
        }
    }
    DGifCloseFile(file, &error);
    return images;
}

}  // namespace quillmere::testing
