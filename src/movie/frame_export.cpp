// SPDX-License-Identifier: MIT
// The frame on show as a picture: its indices read in place from the frame strip, its current
// colours and transparency, written as a one-image GIF and handed to the picture loader.
#include <cstdlib>
#include <new>

#include "movie/frame_gif_writer.h"
#include "movie/movie.h"
#include "movie/scanline_bytes.h"
#include "platform/gdi.h"
#include "platform/picture.h"

namespace quillmere::movie {

std::unique_ptr<platform::Picture> Movie::FrameToPicture(int32_t FrameIndex) const {
    if (FrameIndex < 1 || FrameIndex > FrameTotal()) return nullptr;
    const FrameRecord& frame = Frame(FrameIndex);
    // A frame without pixels has no picture.
    if (frame.Width <= 0 || frame.Height <= 0) return nullptr;

    platform::BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    if (platform::GetDIBits(FramesDC_, FramesBitmap_, 0, 0, nullptr, &info,
                            platform::DIB_RGB_COLORS) == 0 ||
        info.bmiHeader.biBitCount != 8 || !FramesBits_) {
        return nullptr;
    }
    const int32_t stripWidth = info.bmiHeader.biWidth;
    const int32_t stripHeight = info.bmiHeader.biHeight;
    const std::optional<int32_t> stride = ScanlineBytes(8, stripWidth);
    // Every pixel read must lie inside the strip.
    if (!stride || frame.StripColumn < 0 || int64_t{frame.StripColumn} + frame.Width > stripWidth ||
        frame.Height > stripHeight) {
        return nullptr;
    }

    // Display row r of the frame is memory row stripHeight - 1 - r of the bottom-up strip.
    const uint8_t* topRow = FramesBits_ + size_t(stripHeight - 1) * size_t(*stride) + size_t(frame.StripColumn);
    ExportImage image;
    image.Pixels = {topRow, -static_cast<ptrdiff_t>(*stride), size_t(frame.Width), size_t(frame.Height)};
    const auto& tables = ColorTableStore_.ColorTables;
    if (frame.ColorTableIndex >= 0 && size_t(frame.ColorTableIndex) < tables.size()) {
        const ColorTable& table = tables[size_t(frame.ColorTableIndex)];
        image.Colors = std::span(table).first(std::min<size_t>(table[kColorCountEntry], 256));
    }
    if (frame.HasTransparency == 1) image.TransparentIndex = frame.TransparentIndex;

    try {
        // The picture takes the bytes over; the work buffers of this call are gone on return.
        return platform::Picture::FromGifBytes(WriteFrameGif(image));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace quillmere::movie
