// SPDX-License-Identifier: MIT
#include "viewer/viewer_window.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMimeData>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

#include "gif/entry_transforms.h"
#include "viewer/gif_report.h"
#include "viewer/swatches.h"
#include "widgets/gif_view.h"

namespace quillmere::viewer {

// Builds the window around one GifView and keeps its controls in step with it. What the user does
// goes to the view as calls; the view's signals come back to Loaded, which renews the report and
// the slider's range, or to FrameShown, which moves the slider, label and swatches. Both silence
// the slider while they write to it, so a frame reported by the view is not sent back to it as a
// seek. The widgets are created before the connections, because the handlers use them without a
// null check.
ViewerWindow::ViewerWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("quillmere-view"));
    setAcceptDrops(true);

    View_ = new GifView;
    View_->setBackgroundColor(QColor());
    View_->setMinimumSize(160, 120);
    Slider_ = new QSlider(Qt::Horizontal);
    FrameLabel_ = new QLabel;
    auto* seekRow = new QHBoxLayout;
    seekRow->addWidget(Slider_, 1);
    seekRow->addWidget(FrameLabel_);
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(View_, 1);
    leftLayout->addLayout(seekRow);

    Info_ = new QTextBrowser;
    Swatches_ = new Swatches;
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(new QLabel(QStringLiteral("Colour table of the frame on show")));
    rightLayout->addWidget(Swatches_);
    rightLayout->addWidget(Info_, 1);

    auto* splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setSizes({460, 440});
    setCentralWidget(splitter);
    // Needs View_ for the fit mode and the speed slot, and sets Play_, which the state handler
    // below uses.
    BuildToolBar();

    connect(Slider_, &QSlider::valueChanged, View_, &GifView::jumpToFrame);
    connect(View_, &GifView::frameChanged, this, &ViewerWindow::FrameShown);
    // Loaded takes no argument, so Qt drops the values that the count and speed signals carry;
    // Loaded reads them from the view instead.
    connect(View_, &GifView::frameCountChanged, this, &ViewerWindow::Loaded);
    connect(View_, &GifView::timingChanged, this, &ViewerWindow::Loaded);
    connect(View_, &GifView::speedChanged, this, &ViewerWindow::Loaded);
    connect(View_, &GifView::stateChanged, this, [this](PlayState state) {
        // setChecked emits toggled but not triggered, so following the view's state does not run
        // the Play handler again.
        Play_->setChecked(state == PlayState::Running);
    });
    connect(View_, &GifView::error, this, [this](const QString& message) { statusBar()->showMessage(message); });
    connect(View_, &GifView::progressChanged, this, [this](qreal progress) {
        // Progress runs from 0 to 1, so 0.456 shows as 46 %. The status check keeps a progress
        // signal in another state from replacing a message such as an error.
        if (View_->status() == LoadStatus::Loading) statusBar()->showMessage(QStringLiteral("%1 %").arg(qRound(progress * 100)));
    });
    // Brings the controls to their state without a file; a frame count of 0 gives the slider the
    // range 0 to 0.
    Loaded();
}

void ViewerWindow::BuildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Playback"));
    bar->addAction(QStringLiteral("Open…"), this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open a GIF"), {}, QStringLiteral("GIF (*.gif);;All files (*)"));
        if (!path.isEmpty()) open(path);
    });
    bar->addAction(QStringLiteral("Open URL…"), this, [this] {
        const QString url = QInputDialog::getText(this, QStringLiteral("Open a URL"), QStringLiteral("URL"));
        if (!url.isEmpty()) open(url);
    });
    bar->addSeparator();
    Play_ = bar->addAction(QStringLiteral("Play"));
    Play_->setCheckable(true);
    // The button's new state picks the call: released pauses and keeps the frame, pressed while
    // paused resumes, and pressed in another state starts.
    connect(Play_, &QAction::triggered, this, [this](bool play) {
        if (!play) return View_->setPaused(true);
        if (View_->state() == PlayState::Paused) return View_->setPaused(false);
        View_->start();
    });
    bar->addAction(QStringLiteral("Step"), this, [this] {
        // Pauses first, so that playback does not run on from the frame stepped to.
        View_->setPaused(true);
        View_->jumpToNextFrame();
    });
    bar->addWidget(new QLabel(QStringLiteral(" Speed ")));
    Speed_ = new QSpinBox;
    Speed_->setRange(10, 1000);
    Speed_->setSuffix(QStringLiteral(" %"));
    // Set before the connection is made, so building the toolbar does not call setSpeed.
    Speed_->setValue(100);
    connect(Speed_, &QSpinBox::valueChanged, View_, &GifView::setSpeed);
    bar->addWidget(Speed_);
    Fit_ = new QComboBox;
    Fit_->addItems({QStringLiteral("None"), QStringLiteral("Fit"), QStringLiteral("Fill"), QStringLiteral("Shrink only"),
                    QStringLiteral("Actual size")});
    // The index is the FitMode value itself, here and in the cast below, so the items must stay in
    // the order of the enum.
    Fit_->setCurrentIndex(int(View_->fitMode()));
    connect(Fit_, &QComboBox::currentIndexChanged, this, [this](int mode) { View_->setFitMode(FitMode(mode)); });
    bar->addWidget(Fit_);
    QAction* mirror = bar->addAction(QStringLiteral("Mirror"));
    mirror->setCheckable(true);
    connect(mirror, &QAction::toggled, this, [this](bool on) { View_->setMirror(on ? Qt::Horizontal : Qt::Orientations()); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("Grey"), this, [this] {
        View_->cacheColorTables();  // the file's colours stay for Original
        Recolour(gif::GreyEntry);
    });
    bar->addAction(QStringLiteral("Invert"), this, [this] { Recolour(gif::InvertedEntry); });
    bar->addAction(QStringLiteral("Original"), this, [this] {
        // False keeps the saved tables instead of releasing them.
        View_->restoreColorTables(false);
        // The frame number has not changed, so the swatches are refreshed by hand.
        FrameShown(View_->currentFrameNumber());
    });
    bar->addSeparator();
    bar->addAction(QStringLiteral("Export…"), this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export the frame"), QStringLiteral("frame.png"),
                                                          QStringLiteral("PNG (*.png);;GIF (*.gif)"));
        if (!path.isEmpty() && !exportFrame(path)) statusBar()->showMessage(QStringLiteral("could not write %1").arg(path));
    });
}

void ViewerWindow::open(const QString& source) {
    // A relative path is taken from the current directory, and input without a scheme counts as a
    // local file even if none exists there, not as a web address.
    const QUrl url = QUrl::fromUserInput(source, QDir::currentPath(), QUrl::AssumeLocalFile);
    View_->setUrl(url);
    setWindowTitle(QStringLiteral("%1 - quillmere-view").arg(url.fileName()));
}

bool ViewerWindow::exportFrame(const QString& path) {
    if (View_->frameCount() == 0) return false;
    // Ignores case, so frame.GIF is written as a GIF too.
    if (QFileInfo(path).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) != 0) {
        return View_->currentImage().save(path);
    }
    QFile file(path);
    const QByteArray gif = View_->currentFrameGif();
    // The order matters: opening for writing empties an existing file, so it is opened only once
    // there are bytes to put in it. A short write counts as failure.
    return !gif.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size();
}

void ViewerWindow::Loaded() {
    // Held to the end of the method: a smaller range can move the slider's value, which would
    // otherwise seek in the view.
    const QSignalBlocker quiet(Slider_);
    // Ten frames give 0 to 9; without frames the -1 is raised to 0.
    Slider_->setRange(0, std::max(View_->frameCount() - 1, 0));
    Info_->setHtml(GifReport(*View_));
    FrameShown(View_->currentFrameNumber());
}

// Also called directly when only the colours have changed. A negative number means that no frame
// is shown: slider and label then read 0 and the swatches are emptied.
void ViewerWindow::FrameShown(int frameNumber) {
    {
        const QSignalBlocker quiet(Slider_);
        Slider_->setValue(std::max(frameNumber, 0));
    }
    FrameLabel_->setText(QStringLiteral("%1 / %2").arg(std::max(frameNumber, 0)).arg(View_->frameCount()));
    if (frameNumber < 0) return Swatches_->setColors({});
    const GifFrameInfo info = View_->frameInfo(frameNumber);
    // A frame's own table is read by its number from 1; the global one as 0.
    Swatches_->setColors(View_->colorTable(info.colorTableIndex == 0 ? 0 : frameNumber + 1));
}

// Runs each colour table through map and writes it back. Table 0 is the global one and table k
// belongs to frame k - 1, so the loop includes frameCount itself: three frames mean indexes 0 to
// 3. An index without colours is skipped.
void ViewerWindow::Recolour(int (*map)(int entry)) {
    for (int k = 0; k <= View_->frameCount(); ++k) {
        QList<QRgb> colors = View_->colorTable(k);
        if (colors.isEmpty()) continue;
        // The map sees only the 24 colour bits, and the result is made opaque again: 0xff336699
        // goes in as 0x336699.
        for (QRgb& color : colors) color = QRgb(map(int(color & 0xffffffu))) | 0xff000000u;
        View_->setColorTable(k, colors);
    }
    FrameShown(View_->currentFrameNumber());
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Without this acceptance Qt would not deliver the drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ViewerWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first of several dropped files is opened.
    if (!urls.isEmpty()) open(urls.front().toString());
}

}  // namespace quillmere::viewer
