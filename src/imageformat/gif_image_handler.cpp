// SPDX-License-Identifier: MIT
#include "imageformat/gif_image_handler.h"

#include <QIODevice>
#include <QVariant>

#include "gif/gif_format.h"
#include "movie/movie.h"
#include "player/frame_image.h"
#include "player/frame_timing.h"
#include "player/gif_player.h"

namespace quillmere::imageformat {
namespace {

// Frames play as the Qt front ends play them by default: the control's timing.
constexpr TimingPolicy kTiming = TimingPolicy::Control;

}  // namespace

GifImageHandler::GifImageHandler() = default;
GifImageHandler::~GifImageHandler() = default;

bool GifImageHandler::CanRead(QIODevice* device) {
    if (!device) return false;
    const QByteArray head = device->peek(static_cast<qint64>(gif::kSignatureLength));
    return gif::IsGifSignature(
        std::span(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size())));
}

bool GifImageHandler::Load() const {
    if (State_ != LoadState::NotTried) return State_ == LoadState::Loaded;
    State_ = LoadState::Failed;
    QIODevice* source = device();
    // A file larger than the budget could never load: it is not read at all.
    if (!source || !CanRead(source) ||
        (!source->isSequential() && source->size() > GifPlayer::kDefaultMemoryBudget)) {
        return false;
    }
    const QByteArray bytes = source->readAll();
    Movie_ = std::make_unique<movie::Movie>();
    const auto result =
        Movie_->Load(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())),
                     uint64_t(GifPlayer::kDefaultMemoryBudget));
    if (result != movie::LoadResult::Loaded) {
        Movie_.reset();
        return false;
    }
    State_ = LoadState::Loaded;
    return true;
}

bool GifImageHandler::canRead() const {
    // Before the load, the signature; after it, whether the pass has a frame left to hand out.
    if (State_ == LoadState::NotTried) return CanRead(device());
    return State_ == LoadState::Loaded && NextImage_ < Movie_->FrameTotal();
}

bool GifImageHandler::read(QImage* image) {
    if (!image || !Load() || NextImage_ >= Movie_->FrameTotal()) return false;
    Movie_->SeekTo(NextImage_ + 1);
    // A fresh buffer each frame: the one handed out is the caller's, and no draw waits for it.
    QImage frame;
    player::DrawShownFrame(*Movie_, Background_, frame, Scratch_);
    // Every pixel is opaque (RGB32 keeps 0xff in the top byte) or transparent and zero, so the
    // straight format reads the same bytes as the same pixels: no conversion is needed.
    frame.reinterpretAsFormat(QImage::Format_ARGB32);
    if (ScaledSize_.isValid() && !ScaledSize_.isEmpty() && ScaledSize_ != frame.size()) {
        frame = frame.scaled(ScaledSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    *image = std::move(frame);
    Current_ = NextImage_++;
    return true;
}

bool GifImageHandler::jumpToImage(int imageNumber) {
    if (!Load() || imageNumber < 0 || imageNumber >= Movie_->FrameTotal()) return false;
    NextImage_ = imageNumber;
    return true;
}

bool GifImageHandler::jumpToNextImage() {
    if (!Load() || NextImage_ >= Movie_->FrameTotal()) return false;
    ++NextImage_;
    return true;
}

int GifImageHandler::imageCount() const { return Load() ? Movie_->FrameTotal() : 0; }

int GifImageHandler::loopCount() const {
    if (!Load()) return 0;
    // Qt counts the loops after the first pass, -1 for ever.
    const int passes = player::PassesToPlay(kTiming, Movie_->HasLoopBlock(), Movie_->Loops(), -1);
    return passes == 0 ? -1 : passes - 1;
}

int GifImageHandler::nextImageDelay() const {
    if (!Load() || Current_ < 0) return 0;
    return player::PlayedDelayMs(Movie_->Frame(Current_ + 1).Delay, kTiming, GifPlayer::kDefaultDelayFloorMs,
                                 0);
}

int GifImageHandler::currentImageNumber() const { return Current_; }

QVariant GifImageHandler::option(ImageOption option) const {
    switch (option) {
        case Size:
            if (!Load()) return {};
            return QSize(Movie_->ScreenWidth(), Movie_->ScreenHeight());
        case ScaledSize: return ScaledSize_;
        case BackgroundColor: return Background_;
        case Animation: return true;
        case ImageFormat: return QImage::Format_ARGB32;
        default: return {};
    }
}

void GifImageHandler::setOption(ImageOption option, const QVariant& value) {
    if (option == ScaledSize) ScaledSize_ = value.toSize();
    if (option == BackgroundColor) Background_ = value.value<QColor>();
}

bool GifImageHandler::supportsOption(ImageOption option) const {
    return option == Size || option == ScaledSize || option == BackgroundColor || option == Animation ||
           option == ImageFormat;
}

}  // namespace quillmere::imageformat
