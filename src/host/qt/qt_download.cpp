// SPDX-License-Identifier: MIT
// Drives one QNetworkReply and turns its signals into the host's download reports.
#include "host/qt/qt_download.h"

#include <algorithm>
#include <limits>
#include <new>

namespace quillmere::host::qt {

// Moves one reply's bytes into Pieces_ and reports each step to the two callbacks. The reply's
// three signals and the limit timer enter through Guarded, and data then passes from Gather to
// TakeBody to the completion report, while failures go to Fail. Reply_ doubles as the running
// flag: Cancel clears it, and both endings call Cancel before their last report, so nothing can
// follow that report. A handler may destroy the object, so after each report the code reads no
// member unless a weak copy of Alive_ still holds.
bool QtDownload::IsSupported(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "file";
}

QtDownload::QtDownload(QNetworkAccessManager& network, std::string_view url, std::string propertyName,
                       const TransferLimits& limits, Report onProgress, Report onComplete)
    : PropertyName_(std::move(propertyName)),
      Limits_(limits),
      OnProgress_(std::move(onProgress)),
      OnComplete_(std::move(onComplete)) {
    const QUrl target(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    // Reply_ stays null here and neither callback is called, so the caller has to test Running()
    // after construction.
    if (!IsSupported(target)) return;
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    Reply_ = network.get(request);
    // Qt stops reading from the network while this much waits unread, so a fast source cannot
    // fill memory faster than the pieces are gathered and judged.
    Reply_->setReadBufferSize(kPieceBytes);
    QObject::connect(Reply_, &QNetworkReply::metaDataChanged, Reply_,
                     [this] { Guarded([this] { Announced(); }); });
    QObject::connect(Reply_, &QNetworkReply::readyRead, Reply_, [this] { Guarded([this] { Gather(); }); });
    QObject::connect(Reply_, &QNetworkReply::finished, Reply_, [this] { Guarded([this] { Finished(); }); });
    LimitTimer_ = new QTimer(Reply_);
    LimitTimer_->setSingleShot(true);
    LimitTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(LimitTimer_, &QTimer::timeout, Reply_, [this] { Guarded([this] { CheckLimits(); }); });
    Clock_.start();
    ArmLimits();
}

QtDownload::~QtDownload() { Cancel(); }

void QtDownload::Cancel() {
    if (LimitTimer_) {
        // The disconnect below covers only the reply's own signals, so the timer has to be stopped
        // separately; it lives on until the reply is deleted.
        LimitTimer_->stop();
        LimitTimer_.clear();
    }
    if (!Reply_) return;
    QNetworkReply* reply = Reply_;
    Reply_.clear();
    // Disconnected before the abort, which would report finished; deleted later, since the
    // cancel may come from inside one of the reply's own signals.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->abort();
    reply->deleteLater();
}

template <class Fn>
void QtDownload::Guarded(Fn&& work) {
    // Held on the stack because work() may destroy this object before an exception gets here.
    // Running() is tested too, so a download that already ended gets no second report.
    const std::weak_ptr<bool> alive = Alive_;
    try {
        work();
    } catch (const std::bad_alloc&) {
        if (!alive.expired() && Running()) Fail(RemoteFailure::OutOfMemory);
    }
}

bool QtDownload::Send(const Report& report, AsyncProperty download) {
    // Copies: the handler may destroy this download.
    const std::weak_ptr<bool> alive = Alive_;
    const Report copy = report;
    copy(download);
    return !alive.expired() && Running();
}

void QtDownload::Announced() {
    const QVariant length = Reply_->header(QNetworkRequest::ContentLengthHeader);
    // Only the first valid length counts, even if the headers change again. A negative one becomes
    // 0, since -1 means that none was announced.
    if (!length.isValid() || Announced_ >= 0) return;
    Announced_ = std::max<qint64>(length.toLongLong(), 0);
    if (!Send(OnProgress_,
              AsyncProperty{PropertyName_, {}, Gathered_, vbAsyncStatusCodeBeginDownloadData, Announced_})) {
        return;
    }
    // The handler accepted the length: a body that keeps to it arrives into one piece.
    LengthAccepted_ = true;
}

bool QtDownload::Gather() {
    bool arrived = false;
    while (Reply_ && Reply_->bytesAvailable() > 0) {
        if (Pieces_.empty() || Pieces_.back().size() == Pieces_.back().capacity()) {
            // With 1,000,000 bytes accepted and none gathered, the first piece reserves all of
            // them. Without a length, or once the body outgrows it and rest is zero or negative, a
            // piece reserves 262,144.
            const qint64 rest = LengthAccepted_ ? Announced_ - Gathered_ : 0;
            Pieces_.emplace_back().reserve(size_t(std::max(rest, kPieceBytes)));
        }
        ByteArray& piece = Pieces_.back();
        const size_t at = piece.size();
        const qint64 room = qint64(piece.capacity() - at);
        // Staying within room keeps the resize from reallocating the piece, and kPieceBytes bounds
        // each report even when the piece is far larger.
        const qint64 want = std::min({Reply_->bytesAvailable(), room, kPieceBytes});
        piece.resize(at + size_t(want));
        const qint64 got = Reply_->read(reinterpret_cast<char*>(piece.data() + at), want);
        // Trims the part that read() did not fill; an error result of -1 adds nothing.
        piece.resize(at + size_t(std::max<qint64>(got, 0)));
        if (got <= 0) break;
        arrived = true;
        Gathered_ += got;
        LastDataMs_ = Clock_.elapsed();
        if (!Send(
                OnProgress_,
                AsyncProperty{PropertyName_, {}, Gathered_, vbAsyncStatusCodeDownloadingData, Announced_})) {
            return false;
        }
    }
    if (arrived) ArmLimits();
    return Running();
}

ByteArray QtDownload::TakeBody() {
    ByteArray body;
    if (Pieces_.size() == 1) {
        body = std::move(Pieces_.front());
    } else {
        // Each piece goes as soon as it is copied, so the body is held about once.
        body.reserve(size_t(Gathered_));
        for (ByteArray& piece : Pieces_) {
            body.insert(body.end(), piece.begin(), piece.end());
            ByteArray().swap(piece);
        }
    }
    Pieces_.clear();
    return body;
}

void QtDownload::Finished() {
    // Drains the last unread bytes before the error is looked at, so their progress report comes
    // before completion or failure.
    if (!Reply_ || !Gather()) return;
    if (Reply_->error() != QNetworkReply::NoError) {
        Fail(RemoteFailure::TransferFailed);
        return;
    }
    // Joined while Reply_ is still set: if the allocation fails, Guarded finds the download
    // running and reports OutOfMemory.
    ByteArray body = TakeBody();
    Cancel();  // the reply is spent; nothing more may be reported
    const auto count = static_cast<int64_t>(body.size());
    const Report report = OnComplete_;
    const std::string propertyName = PropertyName_;
    report(AsyncProperty{propertyName, std::move(body), count, vbAsyncStatusCodeEndDownloadData, Announced_});
}

void QtDownload::ArmLimits() {
    if (!LimitTimer_) return;
    const TransferClock clock{Clock_.elapsed(), Gathered_, LastDataMs_};
    const qint64 wait = NextLimitMs(Limits_, clock) - clock.ElapsedMs;
    // A limit due at 30,000 ms with 5,000 elapsed waits 25,000; one already past waits 1. A wait
    // cut to the int maximum just wakes early, and CheckLimits arms the timer again.
    LimitTimer_->start(int(std::clamp<qint64>(wait, 1, std::numeric_limits<int>::max())));
}

void QtDownload::CheckLimits() {
    if (!Reply_) return;
    const RemoteFailure broken =
        BrokenLimit(Limits_, TransferClock{Clock_.elapsed(), Gathered_, LastDataMs_});
    if (broken == RemoteFailure::None) {
        ArmLimits();
        return;
    }
    Fail(broken);
}

void QtDownload::Fail(RemoteFailure why) {
    Cancel();
    // Swapping frees the gathered memory before the handler runs, where clear() would keep the
    // vector's own storage.
    std::vector<ByteArray>().swap(Pieces_);
    const Report report = OnProgress_;
    const std::string propertyName = PropertyName_;
    report(AsyncProperty{propertyName, {}, 0, vbAsyncStatusCodeError, -1, why});
}

}  // namespace quillmere::host::qt
