// SPDX-License-Identifier: MIT
// One download of a GIF over http or https into memory, held to a byte budget: refused as soon
// as the announced length or the bytes that have arrived exceed it.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace quillmere::player {

class GifDownload : public QObject {
    Q_OBJECT
public:
    // Nothing arrives for this long: the download fails.
    static constexpr int kStallMs = 30'000;
    // The whole transfer is not over by then: it fails.
    static constexpr int kDeadlineMs = 120'000;

    GifDownload(QNetworkAccessManager& network, const QUrl& url, qint64 budgetBytes, QObject* parent = nullptr);
    ~GifDownload() override;

signals:
    // received so far, and the length announced or -1.
    void progress(qint64 received, qint64 total);
    // Exactly one of these ends it.
    void finished(const QByteArray& body);
    void failed(const QString& reason);

private:
    void Gather();
    void Done();
    void Fail(const QString& reason);

    QPointer<QNetworkReply> Reply_;
    QByteArray Body_;
    qint64 Budget_;
    QTimer Deadline_;
};

}  // namespace quillmere::player
