// SPDX-License-Identifier: MIT
// Small fixtures of the Qt host tests: a control that paints one colour, an animated GIF with a
// transparent colour, image files and byte arrays, pixel reads of a grabbed widget, waiting on
// the event loop, and a loopback HTTP server.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "host/host_services.h"

// Readable failure messages for Qt values.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace quillmere::host::qt::testing {

// Fills its whole surface with one colour on each paint; logs what reaches it.
class SolidControl final : public WindowlessControl {
public:
    explicit SolidControl(HostServices& host) : Host(host) {}
    ~SolidControl() override;

    void Initialize() override {}
    void Terminate() override { Terminated = true; }
    void ReadProperties(PropertyBag&) override {}
    void WriteProperties(PropertyBag&) override {}
    void Resize() override { ++Resizes; }
    void Paint() override;
    void Show() override {}
    void Hide() override {}
    void Click() override { Log.push_back("Click"); RaiseClick(); }
    void MouseDown(int16_t button, int16_t, float x, float y) override;
    void MouseMove(int16_t, int16_t, float, float) override {}
    void MouseUp(int16_t button, int16_t, float x, float y) override;
    int32_t HitTest(float, float) override { return HitAnswer; }
    void AsyncReadProgress(const AsyncProperty& d) override;
    void AsyncReadComplete(const AsyncProperty& d) override;

    void RaiseClick() {
        ControlEvent event{EventId::Click, {}};
        Host.RaiseEvent(event);
    }

    HostServices& Host;
    uint32_t ColorRef = 0x0000FF;  // red low
    int32_t HitAnswer = vbHitResultHit;
    int Resizes = 0;
    bool Terminated = false;
    bool HadContextInPaint = true;
    std::vector<std::string> Log;
    std::vector<uint8_t> Downloaded;
    // Set to learn of the destruction.
    std::shared_ptr<bool> Destroyed;
};

// An animated GIF of frameCount frames of widthPx x heightPx, each a solid colour with a
// transparent left half (index 0), delays delayCs, looping for ever.
std::vector<uint8_t> HalfTransparentAnimation(uint16_t widthPx, uint16_t heightPx, int frameCount,
                                              uint16_t delayCs);
// Colour of frame n (1-based) of that animation, 0xRRGGBB.
uint32_t FrameColor(int frameNumber);

// An image file in format ("BMP", "PNG"), one colour throughout.
QByteArray SolidImageFile(QColor colour, QSize size, const char* format);
// The bytes in a Qt byte array, as a server sends them.
QByteArray QBytes(const std::vector<uint8_t>& bytes);

// The widget as shown, 0xRRGGBB at (x, y).
uint32_t PixelOf(const QImage& image, int x, int y);

// Runs the event loop until done() or timeoutMs passes; returns done().
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000);

// A loopback HTTP server on a free port. Each request gets the scripted answer: a status line
// and body, or silence (the connection is held open without a byte).
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    quint16 Port() const { return Server_.serverPort(); }
    QString Url(const QString& path) const;
    void Answer(int status, QByteArray body) {
        Status_ = status;
        Body_ = std::move(body);
        Stall_ = false;
    }
    void Stall() { Stall_ = true; }
    int Requests() const { return Requests_; }
    // Answers every stalled connection now with the scripted answer.
    void ReleaseStalled();

private:
    void Respond(QTcpSocket* socket);
    QTcpServer Server_;
    int Status_ = 200;
    QByteArray Body_;
    bool Stall_ = false;
    int Requests_ = 0;
    std::vector<QTcpSocket*> Stalled_;
};

// A port on the loopback interface with nothing listening (taken and given back).
quint16 ClosedPort();

}  // namespace quillmere::host::qt::testing
