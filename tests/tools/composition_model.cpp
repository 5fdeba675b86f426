// SPDX-License-Identifier: MIT
// Where each pixel of each displayed frame comes from, under the control's composition rules or
// under a reference renderer's, so that a comparison knows where the two are meant to agree.
#include "tools/composition_model.h"

#include <algorithm>

namespace quillmere::testing {
namespace {

// The frame being composed; each displayed frame is a copy of it.
using Canvas = ProvenanceFrame;

// The image's rectangle clipped to the canvas, as [x0, x1) x [y0, y1).
struct Clip {
    int32_t X0, Y0, X1, Y1;
};
// Only the right and bottom edges are limited, so Left and Top must not be negative. An image at
// Left 10 on a canvas 8 wide gets X0 = X1 = 8, an empty range that the loops skip.
Clip ClipTo(const ReadImage& image, const Canvas& canvas) {
    return Clip{std::min(image.Left, canvas.Width), std::min(image.Top, canvas.Height),
                std::min(image.Left + image.Width, canvas.Width),
                std::min(image.Top + image.Height, canvas.Height)};
}

// Overwrites the provenance of the pixels the image paints and leaves the others as earlier images
// left them, which is how transparency works here.
void Draw(const GifReading& reading, int32_t imageNumber, Canvas& canvas) {
    const ReadImage& image = reading.Images[size_t(imageNumber - 1)];
    const uint32_t colourCount = reading.Tables[image.Table].Count;
    const Clip clip = ClipTo(image, canvas);
    for (int32_t y = clip.Y0; y < clip.Y1; ++y) {
        for (int32_t x = clip.X0; x < clip.X1; ++x) {
            Provenance& pixel = canvas.At(x, y);
            // A damaged image marks its whole visible rectangle without its Indices being read,
            // since they may not cover it.
            if (image.Damaged) {
                pixel = Provenance{PixelSource::Damaged, 0, 0, imageNumber};
                continue;
            }
            // The row stride is the image's full width, even where the canvas cuts the image off.
            const uint8_t index =
                image.Indices[size_t(y - image.Top) * size_t(image.Width) + size_t(x - image.Left)];
            // This test precedes the transparency test: with a table of 4 colours, index 5 is
            // OutOfTable even if 5 is also the transparent index.
            if (index >= colourCount) {
                pixel = Provenance{PixelSource::OutOfTable, index, 0, imageNumber};
            } else if (image.TransparentIndex != index) {
                pixel = Provenance{PixelSource::Image, index, 0, imageNumber};
            }
        }
    }
}

// Clears the whole clipped rectangle, including pixels the image left untouched. The flag records
// whether that image had a transparent index, because JudgePixel treats Pillow's result
// differently by it.
void ClearRect(const ReadImage& image, Canvas& canvas) {
    const Clip clip = ClipTo(image, canvas);
    const Provenance cleared{PixelSource::Cleared, 0,
                             uint8_t(image.TransparentIndex.has_value() ? 1 : 0), 0};
    for (int32_t y = clip.Y0; y < clip.Y1; ++y) {
        for (int32_t x = clip.X0; x < clip.X1; ++x) canvas.At(x, y) = cleared;
    }
}

// disposalOf(image number) gives the disposal each image is composed with.
template <class DisposalOf>
std::vector<ProvenanceFrame> Compose(const GifReading& reading, int32_t widthPx, int32_t heightPx,
                                     PixelSource ground, DisposalOf disposalOf) {
    Canvas canvas{widthPx, heightPx,
                  std::vector<Provenance>(size_t(widthPx) * size_t(heightPx), {ground, 0, 0, 0})};
    std::vector<ProvenanceFrame> frames;
    for (int32_t number = 1; number <= int32_t(reading.Images.size()); ++number) {
        const uint8_t disposal = disposalOf(number);
        std::vector<Provenance> saved;
        // Disposal 3 needs the canvas as it was before the image is drawn. If image 2 has it,
        // frame 2 shows the image and image 3 is drawn over what image 2 was drawn over.
        if (disposal == 3) saved = canvas.Pixels;
        Draw(reading, number, canvas);
        // The copy is taken after drawing and before disposal, so a disposal shows from the next
        // frame on.
        frames.push_back(canvas);
        if (disposal == 2) ClearRect(reading.Images[size_t(number - 1)], canvas);
        if (disposal == 3) canvas.Pixels = std::move(saved);
    }
    return frames;
}

}  // namespace

ControlMode ChooseControlMode(const GifReading& reading) {
    const auto& images = reading.Images;
    const bool allRestoreBackground =
        std::all_of(images.begin(), images.end(), [](const ReadImage& i) { return i.Disposal == 2; });
    // all_of holds for an empty list, so a reading without images returns here and front() below
    // always has an element.
    if (images.size() == 1 || allRestoreBackground) return ControlMode::Direct;
    const bool restores = std::any_of(images.begin(), images.end(),
                                      [](const ReadImage& i) { return i.Disposal >= 2; });
    const bool anyTransparent = std::any_of(
        images.begin(), images.end(), [](const ReadImage& i) { return i.TransparentIndex.has_value(); });
    const ReadImage& first = images.front();
    const bool firstCoversScreen =
        first.Width == reading.ScreenWidth && first.Height == reading.ScreenHeight;
    // An opaque first image smaller than the screen does not by itself call for a mask: if no
    // image is transparent and none has disposal 2 or more, the uncovered area stays Black.
    const bool needMask = restores || first.TransparentIndex.has_value() ||
                          (anyTransparent && !firstCoversScreen);
    return needMask ? ControlMode::CanvasMasked : ControlMode::CanvasUnmasked;
}

std::vector<ProvenanceFrame> ControlFrames(const GifReading& reading) {
    const int32_t width = reading.ScreenWidth;
    const int32_t height = reading.ScreenHeight;
    const ControlMode mode = ChooseControlMode(reading);
    if (mode == ControlMode::Direct) {
        std::vector<ProvenanceFrame> frames;
        for (int32_t number = 1; number <= int32_t(reading.Images.size()); ++number) {
            // Each image gets a new canvas whose pixels default to Empty, so nothing carries over
            // between frames and disposal plays no part.
            Canvas alone{width, height, std::vector<Provenance>(size_t(width) * size_t(height))};
            Draw(reading, number, alone);
            frames.push_back(alone);
        }
        return frames;
    }
    const PixelSource ground =
        mode == ControlMode::CanvasMasked ? PixelSource::Empty : PixelSource::Black;
    return Compose(reading, width, height, ground, [&](int32_t number) {
        return reading.Images[size_t(number - 1)].Disposal;
    });
}

std::vector<ProvenanceFrame> ReferenceFrames(const GifReading& reading, int32_t widthPx,
                                             int32_t heightPx) {
    return Compose(reading, widthPx, heightPx, PixelSource::Empty, [&](int32_t number) {
        const uint8_t written = reading.Images[size_t(number - 1)].WrittenDisposal;
        return written <= 3 ? written : uint8_t{0};
    });
}

}  // namespace quillmere::testing
