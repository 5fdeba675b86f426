// Drives one QNetworkReply and turns its signals into the host's download reports.
#include "host/qt/qt_download.h"

namespace quillmere::host::qt {

bool QtDownload::IsSupported(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "file";
}

QtDownload::QtDownload(QNetworkAccessManager& network, std::string_view url,
                       std::string propertyName, int stallLimitMs, Report onProgress,
                       Report onComplete)
    : PropertyName_(std::move(propertyName)),
      OnProgress_(std::move(onProgress)),
      OnComplete_(std::move(onComplete)) {
    const QUrl target(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                      QUrl::StrictMode);
    if (!IsSupported(target)) return;
    QNetworkRequest request(target);
    // A server that stops sending would otherwise keep the download open for ever.
    request.setTransferTimeout(stallLimitMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    Reply_ = network.get(request);
    QObject::connect(Reply_, &QNetworkReply::downloadProgress, Reply_,
                     [this](qint64 received, qint64) { Progress(received); });
    QObject::connect(Reply_, &QNetworkReply::finished, Reply_, [this] { Finished(); });
}

QtDownload::~QtDownload() { Cancel(); }

void QtDownload::Cancel() {
    if (!Reply_) return;
    QNetworkReply* reply = Reply_;
    Reply_.clear();
    // Disconnected before the abort, which would report finished; deleted later, since the
    // cancel may come from inside one of the reply's own signals.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->abort();
    reply->deleteLater();
}

void QtDownload::Progress(qint64 received) {
    if (received <= 0) return;
    // A copy: the handler may destroy this download.
    const Report report = OnProgress_;
    report(AsyncProperty{PropertyName_, {}, received, vbAsyncStatusCodeDownloadingData});
}

void QtDownload::Finished() {
    QNetworkReply* reply = Reply_;
    if (!reply) return;
    const bool failed = reply->error() != QNetworkReply::NoError;
    const QByteArray body = failed ? QByteArray() : reply->readAll();
    Cancel();  // the reply is spent; nothing more may be reported
    // Copies: the handler may destroy this download.
    const std::string propertyName = PropertyName_;
    if (failed) {
        const Report report = OnProgress_;
        report(AsyncProperty{propertyName, {}, 0, vbAsyncStatusCodeError});
        return;
    }
    ByteArray bytes(body.begin(), body.end());
    const auto count = static_cast<int64_t>(bytes.size());
    const Report report = OnComplete_;
    report(AsyncProperty{propertyName, std::move(bytes), count, vbAsyncStatusCodeEndDownloadData});
}

}  // namespace quillmere::host::qt
