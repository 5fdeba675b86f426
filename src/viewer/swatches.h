// SPDX-License-Identifier: MIT
// The colours of one colour table as a grid of swatches, sixteen to a row.
#pragma once

#include <QList>
#include <QWidget>

namespace quillmere::viewer {

class Swatches : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 16;
    static constexpr int kSwatchPx = 12;

    explicit Swatches(QWidget* parent = nullptr);
    void setColors(const QList<QRgb>& colors);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QRgb> Colors_;
};

}  // namespace quillmere::viewer
