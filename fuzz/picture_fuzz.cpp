// SPDX-License-Identifier: MIT
// Loads arbitrary bytes as a picture and renders it the ways a host does: whole and unscaled
// into an 8-bit surface with the picture's colours, scaled into colour and indexed surfaces,
// mirrored and cut. No render may write outside its destination rectangle.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/gdi.h"
#include "platform/picture.h"

namespace {

namespace platform = quillmere::platform;

constexpr uint8_t kFill = 0xA5;
// The unscaled render's surface is the host's, sized by the picture's screen; beyond this the
// host would not make one.
constexpr int64_t kMaxDirectPixels = int64_t{1} << 22;

// A memory context holding a DIB section filled with kFill.
class Surface {
public:
    Surface(int32_t width, int32_t height, int bitCount, std::span<const uint32_t> colours) {
        platform::BITMAPINFO info;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = static_cast<uint16_t>(bitCount);
        info.bmiHeader.biClrUsed = static_cast<uint32_t>(colours.size());
        std::copy(colours.begin(), colours.end(), info.bmiColors);
        const platform::HDC screen = platform::GetDC(platform::HWND{});
        Dc_ = platform::CreateCompatibleDC(screen);
        void* bits = nullptr;
        Bitmap_ = platform::CreateDIBSection(screen, &info, platform::DIB_RGB_COLORS, &bits,
                                             platform::HandleValue{}, 0);
        platform::ReleaseDC(platform::HWND{}, screen);
        if (Bitmap_) Old_ = platform::SelectObject(Dc_, Bitmap_);
        if (Old_ && platform::GetSelectedDib(Dc_, &Dib_)) {
            std::memset(Dib_.Bits, kFill, size_t(Dib_.StrideBytes) * size_t(Dib_.Height));
        }
    }
    ~Surface() {
        if (Old_) platform::SelectObject(Dc_, Old_);
        if (Bitmap_) platform::DeleteObject(Bitmap_);
        if (Dc_) platform::DeleteDC(Dc_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    bool Valid() const { return Dib_.Bits != nullptr; }
    platform::HDC Dc() const { return Dc_; }

    // Whether every byte outside the rectangle (display rows, bottom-up in memory) is still kFill.
    bool UntouchedOutside(int32_t x, int32_t y, int32_t cx, int32_t cy) const {
        const int32_t bytesPerPixel = Dib_.BitCount / 8;
        for (int32_t row = 0; row < Dib_.Height; ++row) {
            const uint8_t* bits = Dib_.Bits + ptrdiff_t(Dib_.Height - 1 - row) * Dib_.StrideBytes;
            for (int32_t b = 0; b < Dib_.StrideBytes; ++b) {
                const int32_t column = b / bytesPerPixel;
                const bool inside = row >= y && row < y + cy && column >= x && column < x + cx;
                if (!inside && bits[b] != kFill) return false;
            }
        }
        return true;
    }

private:
    platform::HDC Dc_;
    platform::HBITMAP Bitmap_;
    platform::HGDIOBJ Old_;
    platform::SelectedDib Dib_;
};

// The stream's global colour table as blue-low entries, which the first image often uses.
std::span<const uint32_t> GlobalTable(std::span<const uint8_t> bytes, uint32_t (&table)[256]) {
    if (bytes.size() < 13 || !(bytes[10] & 0x80)) return {};
    const size_t entries = std::min<size_t>(size_t{2} << (bytes[10] & 7), (bytes.size() - 13) / 3);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* rgb = &bytes[13 + 3 * i];
        table[i] = (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
    }
    return std::span<const uint32_t>(table, entries);
}

// Renders the source rectangle into a w x h surface, the destination rectangle inset by 3
// pixels, and checks the border.
void RenderInset(const platform::Picture& picture, int bitCount, std::span<const uint32_t> colours,
                 int32_t w, int32_t h, int32_t xSrc, int32_t ySrc, int32_t cxSrc, int32_t cySrc) {
    Surface surface(w, h, bitCount, colours);
    if (!surface.Valid()) std::abort();
    picture.Render(surface.Dc(), 3, 3, w - 6, h - 6, xSrc, ySrc, cxSrc, cySrc, nullptr);
    if (!surface.UntouchedOutside(3, 3, w - 6, h - 6)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const auto picture = platform::PictureFromBytes(bytes, static_cast<int32_t>(size));
    if (!picture) return 0;
    const int32_t width = picture->Width();
    const int32_t height = picture->Height();

    uint32_t table[256] = {};
    const auto global = GlobalTable(bytes, table);
    const int32_t widthPx = picture->WidthPx();
    const int32_t heightPx = picture->HeightPx();
    if (widthPx > 0 && heightPx > 0 && int64_t{widthPx} * heightPx <= kMaxDirectPixels) {
        Surface own(widthPx, heightPx, 8, global);
        if (own.Valid()) picture->Render(own.Dc(), 0, 0, widthPx, heightPx, 0, height, width, -height, nullptr);
    }

    constexpr uint32_t kGreys[4] = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    RenderInset(*picture, 32, {}, 40, 30, 0, height, width, -height);
    RenderInset(*picture, 8, kGreys, 21, 37, 0, height, width, -height);
    RenderInset(*picture, 32, {}, 17, 17, width, 0, -width, height);  // both axes mirrored
    RenderInset(*picture, 24, {}, 50, 20, width / 4, height * 3 / 4, width / 2, -height / 2);
    return 0;
}
