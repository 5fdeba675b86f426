// SPDX-License-Identifier: MIT
// The hostile test server: one connection at a time, blocking writes with a short timeout so
// that it notices its own end.
#include "hostile_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace quillmere::host::qt::testing {
namespace {

// Serves a scripted HTTP response on a loopback port from a single background thread. Serve
// accepts a client and Answer reads its request, sends the headers, then the body, paced and
// chunked as the script says, and finally holds the connection until the client closes it. Waits
// are cut into slices of about this many milliseconds because each loop must look at Stop_ again,
// which the destructor sets before it joins the thread.
constexpr int kPollMs = 20;

}  // namespace

HostileServer::HostileServer(Script script) : Script_(std::move(script)) {
    Listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(Listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(Listener_, 4);
    // The port was left 0, so the system chose a free one; getsockname writes it back in network
    // byte order.
    socklen_t length = sizeof address;
    ::getsockname(Listener_, reinterpret_cast<sockaddr*>(&address), &length);
    Port_ = ntohs(address.sin_port);
    // Started last, since Serve uses the listening socket at once.
    Thread_ = std::thread([this] { Serve(); });
}

HostileServer::~HostileServer() {
    // The flag must be set before the join, or Serve would never return; the listener is closed
    // only after the thread has stopped polling it.
    Stop_ = true;
    Thread_.join();
    ::close(Listener_);
}

QString HostileServer::Url(const QString& path) const {
    return QString("http://127.0.0.1:%1%2").arg(Port_).arg(path);
}

void HostileServer::Serve() {
    while (!Stop_) {
        pollfd ready{Listener_, POLLIN, 0};
        if (::poll(&ready, 1, kPollMs) <= 0) continue;
        const int socket = ::accept(Listener_, nullptr, nullptr);
        if (socket < 0) continue;
        // With this timeout a client that stops reading makes send fail with EAGAIN after 20 ms
        // instead of blocking the thread, and so the destructor, for good.
        timeval timeout{0, kPollMs * 1000};
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        Answer(socket);
        ::close(socket);
    }
}

// Returns true once all bytes are handed over, continuing after partial writes, and false on stop
// or a lost connection. MSG_NOSIGNAL turns a write to a closed connection into an error instead of
// a SIGPIPE that would end the test process.
bool HostileServer::Send(int socket, const char* data, size_t size) {
    while (size > 0) {
        if (Stop_) return false;
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return false;  // the client went
        }
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

void HostileServer::Answer(int socket) {
    std::string request;
    char buffer[4096];
    // Only the blank line ending the headers is looked for; the path is ignored, so every URL gets
    // the same answer.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd ready{socket, POLLIN, 0};
        if (Stop_) return;
        if (::poll(&ready, 1, kPollMs) <= 0) continue;
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        request.append(buffer, size_t(got));
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\n";
    // The announced length is independent of BodyBytes, which lets a script promise more than it
    // sends.
    if (Script_.ContentLength >= 0)
        head += "Content-Length: " + std::to_string(Script_.ContentLength) + "\r\n";
    if (Script_.Chunked) head += "Transfer-Encoding: chunked\r\n";
    head += "Connection: close\r\n\r\n";
    if (!Send(socket, head.data(), head.size())) return;

    const auto started = std::chrono::steady_clock::now();
    std::vector<char> piece(64 * 1024, 0);
    int64_t sent = 0;
    while (Script_.BodyBytes < 0 || sent < Script_.BodyBytes) {
        size_t size = piece.size();
        if (Script_.BodyBytes >= 0) size = size_t(std::min<int64_t>(int64_t(size), Script_.BodyBytes - sent));
        if (Script_.BytesPerSecond > 0) {
            // Never ahead of the rate: wait until the next bytes are due, a few at a time.
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            // The added 1 makes the first byte due at once. At 8 bytes per second, one byte goes
            // at 0 s and the next at 0.125 s, where 1 + 1 - 1 = 1.
            const int64_t due = int64_t(seconds * double(Script_.BytesPerSecond)) + 1 - sent;
            if (due <= 0) {
                if (Stop_) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs / 4));
                continue;
            }
            size = std::min(size, size_t(due));
        }
        // The buffer is reused, so opening bytes from the previous round must be cleared. When
        // pacing splits Start over several pieces, each copy resumes at offset sent.
        std::fill(piece.begin(), piece.begin() + std::ptrdiff_t(size), 0);
        if (sent < Script_.Start.size()) {
            const auto n = std::min<int64_t>(int64_t(size), Script_.Start.size() - sent);
            std::copy_n(Script_.Start.constData() + sent, n, piece.begin());
        }
        // Each piece becomes one chunk: its size in hex, the data, then CRLF. A full 65536-byte
        // piece is headed "10000".
        if (Script_.Chunked) {
            char line[32];
            const int n = std::snprintf(line, sizeof line, "%zx\r\n", size);
            if (!Send(socket, line, size_t(n))) return;
        }
        if (!Send(socket, piece.data(), size)) return;
        if (Script_.Chunked && !Send(socket, "\r\n", 2)) return;
        sent += int64_t(size);
    }
    if (Script_.Chunked) Send(socket, "0\r\n\r\n", 5);
    // The body is over; whatever the header said, the client decides what comes next.
    while (!Stop_) {
        pollfd closed{socket, POLLIN, 0};
        // Further client bytes are read and dropped; a recv result of 0 or less means the
        // connection is over.
        if (::poll(&closed, 1, kPollMs) > 0 && ::recv(socket, buffer, sizeof buffer, 0) <= 0) return;
    }
}

}  // namespace quillmere::host::qt::testing
