// SPDX-License-Identifier: MIT
// Builds a demo window from saved-form data with ucAniGIF as its one control class.
#include "demo/demo_form.h"

#include <QtGlobal>

#include <span>

#include "control/ucAniGIF.h"

namespace quillmere::demo {

std::unique_ptr<host::qt::Form> LoadDemoForm(const QByteArray& data, host::qt::QtTimerLoop& loop) {
    const host::qt::ControlClasses classes = {
        {std::string(ucAniGIF::kClassName),
         [](host::HostServices& host) { return std::make_unique<ucAniGIF>(host); }}};
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    host::qt::FormLoadResult loaded = host::qt::LoadForm(bytes, loop, classes);
    if (!loaded.Window) qWarning("the demo's saved form does not load: %s", loaded.Error.c_str());
    return std::move(loaded.Window);
}

}  // namespace quillmere::demo
