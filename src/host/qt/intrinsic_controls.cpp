// SPDX-License-Identifier: MIT
// Frames and picture boxes as containers, and the host's look of captions, colours and labels.
#include "host/qt/intrinsic_controls.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <qdrawutil.h>

#include "host/saved_form.h"

namespace quillmere::host::qt {

Frame::Frame(QtTimerLoop& loop, QWidget* parent) : QGroupBox(parent), Container_(*this, loop, ContainerUnit::Twips) {
    setMaximumSize(kMaxElementSidePx, kMaxElementSidePx);
    // The container takes over the painting, so the group box's border and title are drawn as
    // its decoration, over the background and under the controls.
    Container_.PaintDecoration = [this](QPainter& painter) {
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    };
}

PictureBox::PictureBox(QtTimerLoop& loop, QWidget* parent)
    : QWidget(parent), Container_(*this, loop, ContainerUnit::Twips) {
    setMaximumSize(kMaxElementSidePx, kMaxElementSidePx);
    Container_.PaintDecoration = [this](QPainter& painter) {
        qDrawShadePanel(&painter, rect(), palette(), true, 2);
    };
}

QString CaptionText(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                shown += u'&';
                ++i;
            }
            continue;
        }
        shown += text[i];
    }
    return shown;
}

void SetBackColor(QWidget& widget, OleColor color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    palette.setColor(QPalette::Button, ToQColor(color));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

void SetLabelStyle(QLabel& label, int16_t alignment, int16_t backStyle) {
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment == kAlignRight) horizontal = Qt::AlignRight;
    if (alignment == kAlignCenter) horizontal = Qt::AlignHCenter;
    label.setAlignment(horizontal | Qt::AlignTop);
    label.setWordWrap(true);
    label.setAutoFillBackground(backStyle == kBackStyleOpaque);
}

}  // namespace quillmere::host::qt
