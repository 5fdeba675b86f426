// One asynchronous download into a byte array with Qt's network access (http, https, file).
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <functional>
#include <string>

#include "host/host_services.h"

namespace quillmere::host::qt {

// Reports on the UI thread, between other events: progress with vbAsyncStatusCodeDownloadingData
// as data arrives, then exactly one of completion (the whole body, status
// vbAsyncStatusCodeEndDownloadData) or progress with vbAsyncStatusCodeError when the download
// fails (no connection, an HTTP error status, a missing file, no data within the stall limit).
// Destroying the download, or Cancel, ends it at once and reports nothing more.
class QtDownload {
public:
    using Report = std::function<void(const AsyncProperty& download)>;
    // Starts; Running() is false at once for a URL without an http, https or file scheme.
    QtDownload(QNetworkAccessManager& network, std::string_view url, std::string propertyName,
               int stallLimitMs, Report onProgress, Report onComplete);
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
    void Progress(qint64 received);
    void Finished();

    std::string PropertyName_;
    QPointer<QNetworkReply> Reply_;
    Report OnProgress_, OnComplete_;
};

}  // namespace quillmere::host::qt
