// SPDX-License-Identifier: MIT
// One asynchronous download into a byte array with Qt's network access (http, https, file).
#pragma once

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "host/transfer_limits.h"

namespace quillmere::host::qt {

// Reports on the UI thread, between other events: progress with
// vbAsyncStatusCodeBeginDownloadData when the source announces its length, progress with
// vbAsyncStatusCodeDownloadingData each time a piece of at most kPieceBytes arrives (the bytes
// so far, and the length announced or -1), then exactly one of completion (the whole body,
// status vbAsyncStatusCodeEndDownloadData) or progress with vbAsyncStatusCodeError and the
// reason when the download fails (no connection, an HTTP error status, a missing file, a broken
// transfer limit, an allocation that failed). The body is gathered as it arrives, so Qt holds
// no more than a piece of it; one whose length was announced and accepted arrives into one
// buffer and is handed over without a copy, others are joined once, each piece freed as it is
// copied. The limits (stall, deadline, minimum rate) are checked on the download's own timer.
// Destroying the download, or Cancel, ends it at once and reports nothing more; so may the
// handler of any report.
class QtDownload {
public:
    using Report = std::function<void(const AsyncProperty& download)>;
    static constexpr qint64 kPieceBytes = 256 * 1024;

    // Starts; Running() is false at once for a URL without an http, https or file scheme.
    QtDownload(QNetworkAccessManager& network, std::string_view url, std::string propertyName,
               const TransferLimits& limits, Report onProgress, Report onComplete);
    ~QtDownload();
    QtDownload(const QtDownload&) = delete;
    QtDownload& operator=(const QtDownload&) = delete;

    // True from the start until the download ends or is cancelled.
    bool Running() const { return !Reply_.isNull(); }
    const std::string& PropertyName() const { return PropertyName_; }
    void Cancel();

    // The URLs a download may start with.
    static bool IsSupported(const QUrl& url);

private:
    // Runs a signal's work; an allocation that fails in it ends the download as OutOfMemory.
    template <class Fn>
    void Guarded(Fn&& work);
    void Announced();
    // Reads what has arrived, a piece at a time; false when a report ended the download.
    bool Gather();
    // The pieces gathered as one array; they are gone afterwards.
    ByteArray TakeBody();
    void Finished();
    void CheckLimits();
    void ArmLimits();
    void Fail(RemoteFailure why);
    // Sends one report; false when its handler ended or destroyed this download.
    bool Send(const Report& report, AsyncProperty download);

    std::string PropertyName_;
    TransferLimits Limits_;
    QPointer<QNetworkReply> Reply_;
    Report OnProgress_, OnComplete_;
    std::vector<ByteArray> Pieces_;  // the body so far; each but the last full
    qint64 Gathered_ = 0;
    qint64 Announced_ = -1;
    bool LengthAccepted_ = false;  // the announced length passed its report
    QElapsedTimer Clock_;
    qint64 LastDataMs_ = 0;
    QPointer<QTimer> LimitTimer_;  // a child of the reply, so never destroyed inside its signal
    // Expires with the download, so a report can tell whether its handler destroyed it.
    std::shared_ptr<bool> Alive_ = std::make_shared<bool>(true);
};

}  // namespace quillmere::host::qt
