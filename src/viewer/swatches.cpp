// SPDX-License-Identifier: MIT
#include "viewer/swatches.h"

#include <QPainter>

namespace quillmere::viewer {

// Draws a list of colours as a grid of outlined squares. setColors asks for a new layout as well
// as a repaint, because the list's length decides the height that sizeHint reports.
Swatches::Swatches(QWidget* parent) : QWidget(parent) {}

void Swatches::setColors(const QList<QRgb>& colors) {
    if (colors == Colors_) return;
    Colors_ = colors;
    updateGeometry();
    update();
}

QSize Swatches::sizeHint() const {
    // Rounds up to whole rows: 17 colours give (17 + 15) / 16 = 2.
    const int rows = int((Colors_.size() + kColumns - 1) / kColumns);
    // The extra pixel holds the last outline, since drawRect strokes one pixel beyond the cell.
    return {kColumns * kSwatchPx + 1, std::max(rows, 1) * kSwatchPx + 1};
}

void Swatches::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::darkGray);
    for (qsizetype i = 0; i < Colors_.size(); ++i) {
        const QRect cell(int(i % kColumns) * kSwatchPx, int(i / kColumns) * kSwatchPx, kSwatchPx, kSwatchPx);
        painter.setBrush(QColor(Colors_[i]));
        painter.drawRect(cell);
    }
}

}  // namespace quillmere::viewer
