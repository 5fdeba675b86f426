// SPDX-License-Identifier: MIT
// Loading the demo's forms, and unloading each one when its window is closed.
#include "demo/forms.h"

#include <algorithm>

namespace quillmere::demo {

Forms::Forms(host::qt::QtTimerLoop& loop, RemoteUrls urls)
    : Loop_(loop), Main_(std::make_unique<Form1>(loop, std::move(urls), *this)) {
    UnloadWhenClosed(Main_);
}

Forms::~Forms() {
    OnLastClosed = nullptr;
    Bouncing_.reset();
    Main_.reset();
    for (const QPointer<QObject>& closed : Closed_) delete closed.data();
}

void Forms::ShowBouncing(const QImage& picture) {
    if (Bouncing_) {
        Bouncing_->Window().Show();
        Bouncing_->Window().activateWindow();
        return;
    }
    Bouncing_ = std::make_unique<Form2>(Loop_, picture);
    UnloadWhenClosed(Bouncing_);
}

template <class Form>
void Forms::UnloadWhenClosed(std::unique_ptr<Form>& form) {
    Form* const loaded = form.get();
    loaded->Window().OnClosed = [this, &form, loaded] {
        if (form.get() != loaded) return;  // closed again before it went
        // The close is still running in the window: it goes once control is back in the loop.
        std::erase_if(Closed_, [](const QPointer<QObject>& closed) { return closed.isNull(); });
        Closed_.emplace_back(loaded);
        form.release()->deleteLater();
        if (!Main_ && !Bouncing_ && OnLastClosed) OnLastClosed();
    };
}

}  // namespace quillmere::demo
