// SPDX-License-Identifier: MIT
// The saved-form data of the demo's windows, made by the build and carried in the program.
#pragma once

#include <QByteArray>

namespace quillmere::demo {

QByteArray Form1Data();
QByteArray Form2Data();

}  // namespace quillmere::demo
