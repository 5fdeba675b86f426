// SPDX-License-Identifier: MIT
// Message boxes of the host as Qt dialogs: the button code decides the buttons and the icon.
#pragma once

#include <QMessageBox>

#include <cstdint>
#include <functional>
#include <string_view>

namespace quillmere::host::qt {

// Answers in place of a person: receives the box exactly as it would be shown (text, title,
// buttons, icon, default button) and returns the button to press. While one is set, no box is
// shown. Tests set one; an empty function restores showing the boxes.
using MessageBoxAnswerer = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// Shows a modal message box and returns the host's code of the button pressed (vbOK, vbYes, ...).
// buttons: the host's code, buttons in the low nibble (0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore,
// 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel), icon in the next (16 critical, 32 question,
// 48 exclamation, 64 information), default button in the next (0 first, 256 second, 512 third).
// An empty title shows the application's display name. Closing the box without a button answers
// Cancel where there is one, else the only button.
int32_t ShowMessageBox(QWidget* parent, std::string_view prompt, int32_t buttons,
                       std::string_view title);

}  // namespace quillmere::host::qt
