// SPDX-License-Identifier: MIT
// The demo's loaded forms: the main window from the start, the bouncing window while it is open.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include "demo/form1.h"
#include "demo/form2.h"
#include "demo/remote_urls.h"
#include "host/qt/qt_timer_loop.h"

namespace quillmere::demo {

// A form whose window is closed is unloaded: it is taken out at once, so that it is no longer
// found here (a later Command3 loads Form2 anew), and destroyed once the close has returned, and
// with its window go its controls, their timers and downloads, and the handlers wired to them.
// The other form stays as it was. When the last form is closed, OnLastClosed runs: the
// application ends there.
class Forms final : public QObject {
public:
    // Loads Form1 (its Load runs; Show() on it shows it).
    Forms(host::qt::QtTimerLoop& loop, RemoteUrls urls);
    // Destroys the forms still loaded, the bouncing one first, and those closed but not yet
    // destroyed.
    ~Forms() override;

    // The main window while it is loaded; null once it was closed.
    Form1* Main() const { return Main_.get(); }
    // The bouncing window while it is open; null before it is opened and after it was closed.
    Form2* Bouncing() const { return Bouncing_.get(); }
    // Loads Form2 with picture as Image1's picture (its Load shows it), or brings the open one to
    // the front.
    void ShowBouncing(const QImage& picture);

    std::function<void()> OnLastClosed;

private:
    template <class Form>
    void UnloadWhenClosed(std::unique_ptr<Form>& form);

    host::qt::QtTimerLoop& Loop_;
    std::unique_ptr<Form1> Main_;
    std::unique_ptr<Form2> Bouncing_;
    std::vector<QPointer<QObject>> Closed_;  // unloaded, their destruction posted
};

}  // namespace quillmere::demo
