// SPDX-License-Identifier: MIT
// A window of the demo built from its saved-form data, with the control class it places.
#pragma once

#include <QByteArray>

#include <memory>

#include "host/qt/form_loader.h"

namespace quillmere::demo {

// Loads the form (each control restored through ReadProperties). Returns null when the data
// cannot be read, which only a broken build can cause.
std::unique_ptr<host::qt::Form> LoadDemoForm(const QByteArray& data, host::qt::QtTimerLoop& loop);

}  // namespace quillmere::demo
