// SPDX-License-Identifier: MIT
// Qt's image reader over the engine: composed frames of a GIF as 32-bit images, exact seeks to
// any frame, and the frames' times and passes as the Qt front ends play them.
#pragma once

#include <QColor>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include <memory>

namespace quillmere::movie {
class Movie;
}

namespace quillmere::imageformat {

class GifImageHandler : public QImageIOHandler {
public:
    GifImageHandler();
    ~GifImageHandler() override;

    // Whether device starts with a GIF signature (GIF87a or GIF89a), read without consuming it.
    static bool CanRead(QIODevice* device);

    bool canRead() const override;
    bool read(QImage* image) override;
    bool jumpToImage(int imageNumber) override;
    bool jumpToNextImage() override;
    int imageCount() const override;
    int loopCount() const override;
    int nextImageDelay() const override;
    int currentImageNumber() const override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;
    bool supportsOption(ImageOption option) const override;

private:
    // Loads the device's bytes into the movie the first time anything needs them; false when the
    // engine does not show them.
    bool Load() const;

    enum class LoadState { NotTried, Loaded, Failed };
    mutable LoadState State_ = LoadState::NotTried;
    mutable std::unique_ptr<movie::Movie> Movie_;
    int NextImage_ = 0;  // what read() hands out next, from 0
    int Current_ = -1;   // what read() handed out last; -1 before the first
    QSize ScaledSize_;   // invalid: the logical screen's size
    QColor Background_;  // invalid: transparency kept
    QImage Scratch_;     // the drawing's second image, kept between reads
};

}  // namespace quillmere::imageformat
