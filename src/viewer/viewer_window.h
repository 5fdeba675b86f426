// SPDX-License-Identifier: MIT
// The viewer's window: a GIF view with a frame slider (exact seek), play, pause and step,
// speed, fit mode, mirroring, grey tones and inverted colours, the shown frame's colour table as
// swatches, an information panel, and the export of the frame on show as GIF or PNG. Files are
// opened from a dialog, by dropping them, or from a URL.
#pragma once

#include <QMainWindow>

class QAction;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class QTextBrowser;

namespace quillmere {
class GifView;
}

namespace quillmere::viewer {

class Swatches;

class ViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ViewerWindow(QWidget* parent = nullptr);

    GifView& view() { return *View_; }
    // A path or a URL (file, qrc, http, https).
    void open(const QString& source);
    // The frame on show: .gif as a one-image GIF in its present colours, anything else as an
    // image in the format its suffix names. False when nothing could be written.
    bool exportFrame(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildToolBar();
    void Loaded();
    void FrameShown(int frameNumber);
    void Recolour(int (*map)(int entry));

    GifView* View_ = nullptr;
    QSlider* Slider_ = nullptr;
    QLabel* FrameLabel_ = nullptr;
    QTextBrowser* Info_ = nullptr;
    Swatches* Swatches_ = nullptr;
    QAction* Play_ = nullptr;
    QSpinBox* Speed_ = nullptr;
    QComboBox* Fit_ = nullptr;
};

}  // namespace quillmere::viewer
