// Drives one QNetworkReply and turns its signals into the host's download reports.
#include "host/qt/qt_download.h"

#include <algorithm>
#include <limits>
#include <new>

namespace quillmere::host::qt {

bool QtDownload::IsSupported(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "file";
}

QtDownload::QtDownload(QNetworkAccessManager& network, std::string_view url,
                       std::string propertyName, const TransferLimits& limits, Report onProgress,
                       Report onComplete)
    : PropertyName_(std::move(propertyName)),
      Limits_(limits),
      OnProgress_(std::move(onProgress)),
      OnComplete_(std::move(onComplete)) {
    const QUrl target(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                      QUrl::StrictMode);
    if (!IsSupported(target)) return;
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    Reply_ = network.get(request);
    // Qt stops reading from the network while this much waits unread, so a fast source cannot
    // fill memory faster than the pieces are gathered and judged.
    Reply_->setReadBufferSize(kPieceBytes);
    QObject::connect(Reply_, &QNetworkReply::metaDataChanged, Reply_, [this] { Guarded([this] { Announced(); }); });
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
    if (!length.isValid() || Announced_ >= 0) return;
    Announced_ = std::max<qint64>(length.toLongLong(), 0);
    if (!Send(OnProgress_, AsyncProperty{PropertyName_, {}, qint64(Body_.size()),
                                         vbAsyncStatusCodeBeginDownloadData, Announced_})) {
        return;
    }
    // The handler accepted the length: the body gets its room once, without regrowing.
    Body_.reserve(size_t(Announced_));
}

bool QtDownload::Gather() {
    bool arrived = false;
    while (Reply_ && Reply_->bytesAvailable() > 0) {
        const qint64 piece = std::min(Reply_->bytesAvailable(), kPieceBytes);
        const size_t at = Body_.size();
        Body_.resize(at + size_t(piece));
        const qint64 got = Reply_->read(reinterpret_cast<char*>(Body_.data() + at), piece);
        Body_.resize(at + size_t(std::max<qint64>(got, 0)));
        if (got <= 0) break;
        arrived = true;
        LastDataMs_ = Clock_.elapsed();
        if (!Send(OnProgress_, AsyncProperty{PropertyName_, {}, qint64(Body_.size()),
                                             vbAsyncStatusCodeDownloadingData, Announced_})) {
            return false;
        }
    }
    if (arrived) ArmLimits();
    return Running();
}

void QtDownload::Finished() {
    if (!Reply_ || !Gather()) return;
    const bool failed = Reply_->error() != QNetworkReply::NoError;
    Cancel();  // the reply is spent; nothing more may be reported
    if (failed) {
        Fail(RemoteFailure::TransferFailed);
        return;
    }
    const auto count = static_cast<int64_t>(Body_.size());
    const Report report = OnComplete_;
    const std::string propertyName = PropertyName_;
    report(AsyncProperty{propertyName, std::move(Body_), count, vbAsyncStatusCodeEndDownloadData, Announced_});
}

void QtDownload::ArmLimits() {
    if (!LimitTimer_) return;
    const TransferClock clock{Clock_.elapsed(), qint64(Body_.size()), LastDataMs_};
    const qint64 wait = NextLimitMs(Limits_, clock) - clock.ElapsedMs;
    LimitTimer_->start(int(std::clamp<qint64>(wait, 1, std::numeric_limits<int>::max())));
}

void QtDownload::CheckLimits() {
    if (!Reply_) return;
    const RemoteFailure broken =
        BrokenLimit(Limits_, TransferClock{Clock_.elapsed(), qint64(Body_.size()), LastDataMs_});
    if (broken == RemoteFailure::None) {
        ArmLimits();
        return;
    }
    Fail(broken);
}

void QtDownload::Fail(RemoteFailure why) {
    Cancel();
    ByteArray().swap(Body_);
    const Report report = OnProgress_;
    const std::string propertyName = PropertyName_;
    report(AsyncProperty{propertyName, {}, 0, vbAsyncStatusCodeError, -1, why});
}

}  // namespace quillmere::host::qt
