// SPDX-License-Identifier: MIT
// Builds the Qt dialog for a host message box and turns the button pressed into the host's code.
#include "host/qt/qt_message_box.h"

#include <QGuiApplication>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "host/host_services.h"

namespace quillmere::host::qt {
namespace {

// Turns the host's packed button code into a configured QMessageBox, and the button that ends it
// back into the host's code. ShowMessageBox draws up one list of choices and uses it for the
// buttons, the default, the escape button and the final lookup, so these agree. The answer comes
// from the function held here when one is set, else from running the box modally.
MessageBoxAnswerer& Answerer() {
    static MessageBoxAnswerer answerer;
    return answerer;
}

struct ButtonCode {
    QMessageBox::StandardButton Button;
    int32_t Code;
};

// The buttons of each button code, in the order shown.
std::vector<ButtonCode> ButtonsOf(int32_t buttons) {
    // Values 6 to 15 fall to the single OK button. For 0x124 the nibble is 4, so Yes and No.
    switch (buttons & 0xF) {
        case 1: return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
        case 2: return {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
        case 3: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
        case 4: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
        case 5: return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
        default: return {{QMessageBox::Ok, vbOK}};
    }
}

QMessageBox::Icon IconOf(int32_t buttons) {
    switch (buttons & 0x70) {
        case vbCritical: return QMessageBox::Critical;
        case vbQuestion: return QMessageBox::Question;
        case vbExclamation: return QMessageBox::Warning;
        case vbInformation: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { Answerer() = std::move(answerer); }

int32_t ShowMessageBox(QWidget* parent, std::string_view prompt, int32_t buttons,
                       std::string_view title) {
    const std::vector<ButtonCode> choices = ButtonsOf(buttons);
    QMessageBox box(parent);
    box.setIcon(IconOf(buttons));
    box.setText(FromUtf8(prompt));
    box.setWindowTitle(title.empty() ? QGuiApplication::applicationDisplayName() : FromUtf8(title));
    QMessageBox::StandardButtons shown;
    for (const ButtonCode& choice : choices) shown |= choice.Button;
    box.setStandardButtons(shown);
    // The list is never empty, so size() - 1 cannot wrap. 0x124 gives index 1, No; 0x204 asks for
    // a third button of two and is held to No as well.
    const size_t defaultIndex = std::min<size_t>(size_t((buttons >> 8) & 0xF), choices.size() - 1);
    box.setDefaultButton(choices[defaultIndex].Button);
    const bool hasCancel = std::any_of(choices.begin(), choices.end(),
                                       [](const ButtonCode& c) { return c.Code == vbCancel; });
    box.setEscapeButton(hasCancel ? QMessageBox::Cancel : choices.front().Button);

    QMessageBox::StandardButton pressed;
    // Works on a copy, so the function stays alive even if it sets another answerer while running.
    if (const MessageBoxAnswerer answerer = Answerer()) {
        pressed = answerer(box);
    } else {
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        // NoButton matches no choice, so the loop below finds nothing and the fallback at the end
        // answers.
        pressed = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    }
    for (const ButtonCode& choice : choices) {
        if (choice.Button == pressed) return choice.Code;
    }
    // Closed without a button: as the escape button.
    return hasCancel ? vbCancel : choices.front().Code;
}

}  // namespace quillmere::host::qt
