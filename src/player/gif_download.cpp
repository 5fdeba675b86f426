// SPDX-License-Identifier: MIT
#include "player/gif_download.h"

#include <QNetworkReply>

namespace quillmere::player {
namespace {

QString OverBudget(qint64 bytes, qint64 budget) {
    return QStringLiteral("the download of %1 bytes is over the memory budget of %2 bytes").arg(bytes).arg(budget);
}

}  // namespace

// The request starts at once. Two limits run side by side: the transfer timeout catches a stalled
// connection, while the single-shot deadline also ends one that keeps trickling.
GifDownload::GifDownload(QNetworkAccessManager& network, const QUrl& url, qint64 budgetBytes, QObject* parent)
    : QObject(parent), Budget_(budgetBytes) {
    QNetworkRequest request(url);
    request.setTransferTimeout(kStallMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    Reply_ = network.get(request);
    connect(Reply_, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = Reply_->header(QNetworkRequest::ContentLengthHeader);
        // Refuses an announced length before the body is gathered; without the header, the check
        // in Gather is the one that holds.
        if (length.isValid() && length.toLongLong() > Budget_) Fail(OverBudget(length.toLongLong(), Budget_));
    });
    connect(Reply_, &QNetworkReply::readyRead, this, &GifDownload::Gather);
    connect(Reply_, &QNetworkReply::finished, this, &GifDownload::Done);
    Deadline_.setSingleShot(true);
    connect(&Deadline_, &QTimer::timeout, this, [this] { Fail(QStringLiteral("the download took too long")); });
    Deadline_.start(kDeadlineMs);
}

GifDownload::~GifDownload() {
    if (Reply_) {
        // Aborting a running reply emits finished, so the disconnect must come first or Done would
        // run on an object being destroyed.
        Reply_->disconnect(this);
        Reply_->abort();
        Reply_->deleteLater();
    }
}

void GifDownload::Gather() {
    if (!Reply_) return;
    const qint64 arriving = Reply_->bytesAvailable();
    // Checked before reading, so Body_ never grows past the budget.
    if (Body_.size() + arriving > Budget_) {
        Fail(OverBudget(Body_.size() + arriving, Budget_));
        return;
    }
    Body_.append(Reply_->readAll());
    const QVariant length = Reply_->header(QNetworkRequest::ContentLengthHeader);
    emit progress(Body_.size(), length.isValid() ? length.toLongLong() : -1);
}

void GifDownload::Done() {
    if (!Reply_) return;
    Gather();
    // The last Gather may have failed the download, which clears Reply_; going on would emit a
    // second outcome.
    if (!Reply_) return;
    QNetworkReply* reply = Reply_;
    Reply_ = nullptr;
    reply->deleteLater();
    Deadline_.stop();
    if (reply->error() != QNetworkReply::NoError) {
        emit failed(reply->errorString());
        return;
    }
    emit finished(Body_);
}

// A null Reply_ marks the download as over. It is cleared before abort and before the signal, so
// later calls to Gather, Done or Fail return at once.
void GifDownload::Fail(const QString& reason) {
    if (!Reply_) return;
    QNetworkReply* reply = Reply_;
    Reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    Deadline_.stop();
    emit failed(reason);
}

}  // namespace quillmere::player
