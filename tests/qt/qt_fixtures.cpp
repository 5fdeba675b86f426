// SPDX-License-Identifier: MIT
// The Qt host tests' fixtures.
#include "qt_fixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include "platform/gdi.h"
#include "support/gif_builder.h"

namespace quillmere::host::qt::testing {

// Supplies controls, pictures and a server whose effects the tests can read back. SolidControl
// writes calls into its log and counters, and its destructor sets a shared flag that outlives it.
// WaitFor runs the event loop on the calling thread, which LoopbackServer also depends on: it has
// no thread and answers from socket signals. A reply uses the status and body held when it is
// sent, so a stalled request gets whatever was set last before its release.
SolidControl::~SolidControl() {
    if (Destroyed) *Destroyed = true;
}

void SolidControl::Paint() {
    const platform::HDC dc = Host.hDC();
    // Once a paint has come without a device context this stays false, so a later good paint can't
    // hide it.
    HadContextInPaint = HadContextInPaint && bool(dc);
    if (!dc) return;
    const platform::HBRUSH brush = platform::CreateSolidBrush(ColorRef);
    const platform::RECT rect{0, 0, int32_t(Host.ScaleWidth()), int32_t(Host.ScaleHeight())};
    platform::FillRect(dc, &rect, brush);
    platform::DeleteObject(brush);
}

// Coordinates are cut to whole numbers for the log, so button 1 at (5.0, 5.0) becomes "Down 1
// 5,5".
void SolidControl::MouseDown(int16_t button, int16_t, float x, float y) {
    Log.push_back("Down " + std::to_string(button) + " " + std::to_string(int(x)) + "," + std::to_string(int(y)));
}

void SolidControl::MouseUp(int16_t button, int16_t, float x, float y) {
    Log.push_back("Up " + std::to_string(button) + " " + std::to_string(int(x)) + "," + std::to_string(int(y)));
}

void SolidControl::AsyncReadProgress(const AsyncProperty& d) {
    Log.push_back("Progress " + std::to_string(d.StatusCode));
}

void SolidControl::AsyncReadComplete(const AsyncProperty& d) {
    Log.push_back("Complete " + std::to_string(d.BytesRead));
    Downloaded = d.Value;
}

// The six colours repeat, so frame 7 is red like frame 1. Numbers start at 1; 0 would index before
// the table.
uint32_t FrameColor(int frameNumber) {
    static const uint32_t colors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    return colors[(frameNumber - 1) % 6];
}

std::vector<uint8_t> HalfTransparentAnimation(uint16_t widthPx, uint16_t heightPx, int frameCount,
                                              uint16_t delayCs) {
    // Colour table entry 0 is kept for the transparent half and entry n is frame n's colour, so a
    // frame's opaque pixels simply hold n. An index is one byte, which limits frameCount to 255.
    quillmere::testing::RgbTable table = {0x000000};
    for (int n = 1; n <= frameCount; ++n) table.push_back(FrameColor(n));
    quillmere::testing::GifBuilder gif(widthPx, heightPx);
    gif.GlobalTable(table).Loop(0);
    for (int n = 1; n <= frameCount; ++n) {
        quillmere::testing::GifImage image{0, 0, widthPx, heightPx, {}, {}, false, 0};
        image.Indices.resize(size_t(widthPx) * heightPx);
        for (uint16_t y = 0; y < heightPx; ++y) {
            for (uint16_t x = 0; x < widthPx; ++x) {
                // Integer division gives an odd middle column to the opaque half: at width 5,
                // columns 0 and 1 are transparent.
                image.Indices[size_t(y) * widthPx + x] = x < widthPx / 2 ? 0 : uint8_t(n);
            }
        }
        gif.Control({1, delayCs, uint8_t(0)}).Image(image);
    }
    return gif.Trailer().Bytes();
}

QByteArray SolidImageFile(QColor colour, QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray QBytes(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The mask drops the alpha byte: 0xFFFF8000 becomes 0xFF8000.
uint32_t PixelOf(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The condition is tested before the deadline, so one that already holds succeeds without running
// any events. It is called once a round, so a condition that counts or records does so on each
// call.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

LoopbackServer::LoopbackServer() {
    // Port 0 lets the system choose a free port, which Port() then reports.
    Server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&Server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = Server_.nextPendingConnection()) {
            // The signal can come several times for one request. peek() leaves the bytes in place,
            // so a head that arrives in pieces is seen whole in the end, and the "seen" property
            // keeps it from being counted twice.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // One request per connection: answer once its head has arrived.
                if (!socket->peek(65536).contains("\r\n\r\n") || socket->property("seen").toBool()) return;
                socket->setProperty("seen", true);
                ++Requests_;
                if (Stall_) {
                    Stalled_.push_back(socket);
                } else {
                    Respond(socket);
                }
            });
        }
    });
}

LoopbackServer::~LoopbackServer() { Server_.close(); }

QString LoopbackServer::Url(const QString& path) const {
    return QString("http://127.0.0.1:%1%2").arg(Port()).arg(path);
}

void LoopbackServer::Respond(QTcpSocket* socket) {
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(Status_) + (Status_ == 200 ? " OK" : " Not Found") +
                       "\r\nContent-Length: " + QByteArray::number(Body_.size()) +
                       "\r\nConnection: close\r\n\r\n" + Body_;
    socket->write(reply);
    // Closes only after the pending bytes have been written, so the reply is not cut short.
    socket->disconnectFromHost();
}

void LoopbackServer::ReleaseStalled() {
    for (QTcpSocket* socket : Stalled_) {
        // A client that cancelled or timed out may have closed its end by now; such a socket is
        // passed over.
        if (socket->state() == QAbstractSocket::ConnectedState) Respond(socket);
    }
    Stalled_.clear();
}

// Nothing reserves the port once the probe is closed, so the number is best used right away.
quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace quillmere::host::qt::testing
