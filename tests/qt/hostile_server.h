// SPDX-License-Identifier: MIT
// An HTTP server on a thread of its own that answers as a hostile source does: a body without
// end, one longer than it says or than the client can hold, a trickle, or silence after the
// headers. It writes only as fast as the client reads (or the script's rate allows) from one
// small buffer, so it holds next to nothing itself.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

namespace quillmere::host::qt::testing {

class HostileServer {
public:
    struct Script {
        int64_t ContentLength = -1;   // the header's value, true or not; -1 no header
        bool Chunked = false;         // chunked transfer coding
        int64_t BodyBytes = -1;       // what is sent; -1 without end
        int64_t BytesPerSecond = 0;   // 0 as fast as the client takes it
        QByteArray Start;             // the body's first bytes; zeros follow
    };
    explicit HostileServer(Script script);
    // Stops at once, whatever the script was doing.
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    QString Url(const QString& path) const;

private:
    void Serve();
    void Answer(int socket);
    bool Send(int socket, const char* data, size_t size);

    Script Script_;
    int Listener_ = -1;
    uint16_t Port_ = 0;
    std::atomic<bool> Stop_{false};
    std::thread Thread_;
};

}  // namespace quillmere::host::qt::testing
