// SPDX-License-Identifier: MIT
// The image-format plugin "quillmere", loaded from the build's plugin folder as an application
// would load it: an image reader, a movie with a label and QML's animated image show exactly the
// frames the control shows (quillmere-render's), seek backward and forward exactly, and report
// the loop count and delays as the Qt front ends play them.
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "support/corpus_files.h"
#include "support/gif_builder.h"
#include "tools/tool_run.h"

namespace quillmere::testing {
namespace {

constexpr char kFormat[] = "quillmere";
const QColor kHostBackground(0x80, 0x80, 0x80);  // quillmere-render's default

QByteArray Bytes(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Three frames on a 3x1 screen: red, then green over the middle with index 0 transparent, then
// blue at the right, delays 0, 20 and 120 ms.
QByteArray ThreeFrames(std::optional<uint16_t> loops) {
    GifBuilder gif(3, 1);
    gif.GlobalTable({0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
    if (loops) gif.Loop(*loops);
    gif.Control({1, 0, 0}).Image({0, 0, 1, 1, {1}});
    gif.Control({1, 2, 0}).Image({0, 0, 2, 1, {0, 2}});
    gif.Control({1, 12, std::nullopt}).Image({2, 0, 1, 1, {3}});
    return Bytes(gif.Trailer().Bytes());
}

// An image over the host's background, as the control paints it.
QImage OverBackground(const QImage& image) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(kHostBackground);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 255) out.setPixel(x, y, p);
        }
    }
    return out;
}

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// Where two opaque images differ, for a failure message; empty when they do not.
std::string Difference(const QImage& have, const QImage& want) {
    const auto text = [](QSize size) { return std::to_string(size.width()) + "x" + std::to_string(size.height()); };
    if (have.size() != want.size()) return "size " + text(have.size()) + " against " + text(want.size());
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            const QRgb a = have.pixel(x, y) | 0xff000000u, b = want.pixel(x, y) | 0xff000000u;
            if (a == b) continue;
            char message[96];
            std::snprintf(message, sizeof message, "pixel (%d, %d): %06X against %06X", x, y, a & 0xFFFFFFu,
                          b & 0xFFFFFFu);
            return message;
        }
    }
    return "";
}

// The frames of one pass as the control shows them over the host's background, and their
// display times; nothing when the renderer does not draw the file.
struct ControlPass {
    std::vector<QImage> Frames;
    std::vector<int> DisplayMs;
};
std::optional<ControlPass> RenderedByTheControl(const QString& gif) {
    QTemporaryDir out;
    const std::string dir = (out.path() + "/frames").toStdString();
    const ToolRun run = RunTool("quillmere-render", Quoted(gif.toStdString()) + " --out " + Quoted(dir));
    if (run.ExitCode != 0) return std::nullopt;
    std::ifstream json(dir + "/frames.json");
    const std::string text{std::istreambuf_iterator<char>(json), {}};
    ControlPass pass;
    const std::regex entry(R"(\{"Frame": (\d+), "DisplayMs": (\d+)\})");
    for (std::sregex_iterator m(text.begin(), text.end(), entry), end; m != end; ++m) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", std::stoi((*m)[1]));
        pass.Frames.push_back(Rgb(QImage(QString::fromStdString(dir + name))));
        pass.DisplayMs.push_back(std::stoi((*m)[2]));
    }
    return pass;
}

TEST(ImagePlugin, IsFoundUnderItsKeyAndReadsOnlyGifSignatures) {
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains(kFormat));
    struct Case {
        const char* Name;
        QByteArray Bytes;
        bool Readable;
    };
    const Case cases[] = {
        {"GIF89a", ThreeFrames(0), true},
        {"GIF87a", Bytes(GifBuilder(1, 1, "GIF87a").GlobalTable({0}).Image({0, 0, 1, 1, {0}}).Trailer().Bytes()), true},
        {"another version", QByteArray("GIF88a") + ThreeFrames(0).mid(6), false},
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n", 8), false},
        {"cut inside the signature", QByteArray("GIF8"), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray bytes = c.Bytes;
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, kFormat);
        reader.setAutoDetectImageFormat(false);  // the plugin alone, no other reader after it
        EXPECT_EQ(reader.canRead(), c.Readable);
        EXPECT_EQ(reader.read().isNull(), !c.Readable);
    }
    // Opt-in: asked by content alone, Qt's own reader keeps GIFs.
    QByteArray gif = ThreeFrames(0);
    QBuffer buffer(&gif);
    QImageReader detecting(&buffer);
    EXPECT_EQ(detecting.format(), "gif");
}

TEST(ImagePlugin, ReadsComposedFramesSeeksAndReportsTimesAndOptions) {
    QByteArray gif = ThreeFrames(0);
    QBuffer buffer(&gif);
    QImageReader reader(&buffer, kFormat);
    EXPECT_TRUE(reader.supportsAnimation());
    EXPECT_EQ(reader.size(), QSize(3, 1));
    EXPECT_EQ(reader.imageFormat(), QImage::Format_ARGB32);
    EXPECT_EQ(reader.imageCount(), 3);
    EXPECT_EQ(reader.currentImageNumber(), -1);
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), none = 0;
    const std::vector<std::vector<QRgb>> want = {{red, none, none}, {red, green, none}, {red, green, blue}};
    const int delays[] = {50, 50, 120};  // no delay is shorter than 50 ms, as the control plays it
    const auto pixels = [](const QImage& image) {
        std::vector<QRgb> row;
        for (int x = 0; x < image.width(); ++x) row.push_back(qAlpha(image.pixel(x, 0)) ? image.pixel(x, 0) : 0);
        return row;
    };
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(reader.canRead());
        const QImage image = reader.read();
        EXPECT_EQ(image.format(), QImage::Format_ARGB32);
        EXPECT_EQ(pixels(image), want[size_t(k)]);
        EXPECT_EQ(reader.currentImageNumber(), k);
        EXPECT_EQ(reader.nextImageDelay(), delays[k]);
    }
    EXPECT_FALSE(reader.canRead()) << "one pass ends after the last frame";
    EXPECT_TRUE(reader.read().isNull());
    // Backward, forward and skipping, each exact.
    for (const int k : {1, 0, 2, 1}) {
        ASSERT_TRUE(reader.jumpToImage(k));
        EXPECT_EQ(pixels(reader.read()), want[size_t(k)]) << k;
    }
    EXPECT_FALSE(reader.jumpToImage(3));
    ASSERT_TRUE(reader.jumpToImage(0));
    ASSERT_TRUE(reader.jumpToNextImage());
    EXPECT_EQ(pixels(reader.read()), want[1]) << "image 0 skipped";

    // A background colour fills what is transparent; a scaled size scales the frame.
    QByteArray again = ThreeFrames(0);
    QBuffer second(&again);
    QImageReader options(&second, kFormat);
    options.setBackgroundColor(QColor(0x10, 0x20, 0x30));
    options.setScaledSize(QSize(6, 2));
    const QImage scaled = options.read();
    EXPECT_EQ(scaled.size(), QSize(6, 2));
    EXPECT_EQ(scaled.pixel(5, 1), qRgb(0x10, 0x20, 0x30));
    EXPECT_EQ(scaled.pixel(0, 0), red);
}

// Qt counts loops after the first pass, -1 for ever; the passes are those the Qt front ends play
// by default (the control's: a loop count n plays n passes, none or 0 for ever).
TEST(ImagePlugin, ReportsTheLoopCountInQtsConvention) {
    struct Case {
        std::optional<uint16_t> Loops;
        int LoopCount;
    };
    for (const Case& c : {Case{std::nullopt, -1}, Case{0, -1}, Case{1, 0}, Case{3, 2}}) {
        SCOPED_TRACE(c.Loops ? std::to_string(*c.Loops) : "none");
        QByteArray gif = ThreeFrames(c.Loops);
        QBuffer buffer(&gif);
        QImageReader reader(&buffer, kFormat);
        EXPECT_EQ(reader.loopCount(), c.LoopCount);
        QBuffer movieBuffer(&gif);
        QMovie movie(&movieBuffer, kFormat);
        EXPECT_EQ(movie.loopCount(), c.LoopCount);
    }
}

// Every corpus file the control draws: the reader's frames in order, and a movie with a label
// seeking backward, forward and at random, are the control's frames pixel for pixel.
TEST(ImagePluginCorpus, AMovieWithALabelShowsTheControlsFrames) {
    const auto& files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
    int compared = 0;
    for (const CorpusFile& file : files) {
        const QString path = QString::fromStdString((CorpusDir() / file.Name).string());
        const auto pass = RenderedByTheControl(path);
        if (!pass || pass->Frames.empty()) continue;
        SCOPED_TRACE(file.Name);
        const int count = int(pass->Frames.size());

        QImageReader reader(path, kFormat);
        ASSERT_EQ(reader.imageCount(), count);
        for (int k = 0; k < count; ++k) {
            const QImage image = reader.read();
            ASSERT_EQ(Difference(OverBackground(image), pass->Frames[size_t(k)]), "") << "read " << k;
            // A still image arms no timer in the control, so it has no display time to compare.
            if (count > 1) {
                EXPECT_EQ(reader.nextImageDelay(), pass->DisplayMs[size_t(k)]) << k;
            }
        }

        QMovie movie(path, kFormat);
        movie.setBackgroundColor(kHostBackground);
        QLabel label;
        label.setMovie(&movie);
        ASSERT_EQ(movie.frameCount(), count);
        std::vector<int> order(static_cast<size_t>(count));
        std::iota(order.rbegin(), order.rend(), 0);  // backward
        std::vector<int> shuffled(order);
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(uint32_t(count)));
        order.insert(order.end(), shuffled.begin(), shuffled.end());
        for (const int k : order) {
            ASSERT_TRUE(movie.jumpToFrame(k)) << k;
            ASSERT_EQ(movie.currentFrameNumber(), k);
            ASSERT_EQ(Difference(movie.currentImage(), pass->Frames[size_t(k)]), "") << "jump to " << k;
            // The movie takes the time it spent reading off the delay; the reader's are above.
        }
        label.resize(movie.currentImage().size());
        EXPECT_EQ(Difference(label.grab().toImage(), pass->Frames[size_t(order.back())]), "") << "the label shows it";
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

// QML's animated image picks the plugin for a file named *.quillmere, and shows the control's
// frames as its current frame moves backward and forward.
TEST(ImagePluginCorpus, QmlsAnimatedImageShowsTheControlsFrames) {
    const auto& files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
    QTemporaryDir dir;
    int compared = 0;
    for (const CorpusFile& file : files) {
        if (compared == 12) break;
        const QString path = QString::fromStdString((CorpusDir() / file.Name).string());
        const auto pass = RenderedByTheControl(path);
        if (!pass || pass->Frames.size() < 3 || pass->Frames.front().width() > 400) continue;
        SCOPED_TRACE(file.Name);
        const QString named = dir.filePath(QString::number(compared) + ".quillmere");
        ASSERT_TRUE(QFile::copy(path, named));
        EXPECT_EQ(QImageReader(named).format(), kFormat);

        QQuickView view;
        view.setColor(kHostBackground);
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nAnimatedImage { playing: false }", QUrl());
        QQuickItem* item = qobject_cast<QQuickItem*>(component.create());
        ASSERT_NE(item, nullptr) << component.errorString().toStdString();
        view.setContent(QUrl(), &component, item);
        item->setProperty("source", QUrl::fromLocalFile(named));
        const QSize size = pass->Frames.front().size();
        view.resize(size);
        item->setSize(size);
        view.show();
        ASSERT_EQ(item->property("frameCount").toInt(), int(pass->Frames.size()));
        const int last = int(pass->Frames.size()) - 1;
        for (const int k : {last, 0, last / 2, 1, last}) {
            item->setProperty("currentFrame", k);
            QSignalSpy swapped(&view, &QQuickWindow::frameSwapped);
            view.update();
            swapped.wait(2000);
            ASSERT_EQ(item->property("currentFrame").toInt(), k);
            EXPECT_EQ(Difference(view.grabWindow(), pass->Frames[size_t(k)]), "") << "frame " << k;
        }
        ++compared;
    }
    EXPECT_EQ(compared, 12);
}

}  // namespace
}  // namespace quillmere::testing
