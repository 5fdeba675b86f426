// SPDX-License-Identifier: MIT
// Tests a form built from saved-form data: every element where and as it was saved, each
// control restored through ReadProperties, painting over frames, picture boxes and image
// boxes, and control arrays whose one handler per event receives the index.
#include <QtTest>
#include <gtest/gtest.h>

#include "control/ucAniGIF.h"
#include "platform/memory_ledger.h"
#include "host/qt/form_loader.h"
#include "platform/picture.h"
#include "support/gif_builder.h"
#include "support/long_run_image.h"
#include "qt_fixtures.h"

namespace quillmere::host::qt::testing {


namespace {

constexpr OleColor kFormColor{0xC0E0FF};     // red 255, green 224, blue 192
constexpr OleColor kPictureColor{0x8080FF};  // red 255, green 128, blue 128
constexpr OleColor kCheckColor{0x00FF00};

ControlClasses Classes() {
    return {{std::string(ucAniGIF::kClassName),
             [](HostServices& host) { return std::make_unique<ucAniGIF>(host); }}};
}

ByteArray BmpOf(QColor color, int size) {
    const QByteArray bytes = SolidImageFile(color, QSize(size, size), "BMP");
    return ByteArray(bytes.begin(), bytes.end());
}

// An element at a rectangle in pixels.
SavedElement Element(ElementKind kind, std::string name, int16_t index, uint16_t container, int leftPx,
                     int topPx, int widthPx, int heightPx) {
    return MakeElement(kind, std::move(name), index, container, leftPx * 15, topPx * 15, widthPx * 15,
                       heightPx * 15);
}

ByteArray GifSettings(int32_t loops, int32_t mirror, bool enabled) {
    PropertyBag bag;
    bag.WriteProperty("GIF", ByteArray(HalfTransparentAnimation(20, 10, 3, 3)), std::monostate{});
    bag.WriteProperty("Loops", loops, int32_t{0});
    bag.WriteProperty("Mirror", mirror, int32_t{0});
    bag.WriteProperty("Enabled", Bool16::From(enabled), kTrue16);
    return bag.Contents();
}

// A small form: a frame holding one control of the "Gif" array and a centred label, a picture
// box (twips) holding the array's second control and an image box, two buttons of an array,
// and a check box with its own colour.
SavedForm ExampleForm() {
    SavedForm form;
    SavedElement window = Element(ElementKind::Form, "Main", kNoIndex, 0, 10, 10, 300, 200);
    window.Caption = "纯代码GIF动画显示控件";
    window.BackColor = kFormColor;
    window.ScaleMode = kScaleModePixels;
    window.StartUpPosition = kStartUpWindowsDefault;
    form.Elements.push_back(window);                                                   // 0

    SavedElement frame = Element(ElementKind::Frame, "Frame1", kNoIndex, 0, 10, 10, 100, 80);
    frame.Caption = "Frame1";
    frame.BackColor = kFormColor;
    form.Elements.push_back(frame);                                                    // 1
    SavedElement gif0 = Element(ElementKind::Control, "Gif", 0, 1, 20, 30, 20, 10);
    gif0.ClassName = std::string(ucAniGIF::kClassName);
    gif0.Settings = GifSettings(7, 1, true);
    form.Elements.push_back(gif0);                                                     // 2
    SavedElement label = Element(ElementKind::Label, "lblFrame", 0, 1, 5, 50, 90, 19);
    label.Caption = "Frame && 帧";
    label.Alignment = kAlignCenter;
    label.BackStyle = kBackStyleTransparent;
    form.Elements.push_back(label);                                                    // 3

    SavedElement picture = Element(ElementKind::PictureBox, "Picture1", kNoIndex, 0, 120, 10, 150, 100);
    picture.BackColor = kPictureColor;
    picture.Picture = BmpOf(Qt::red, 8);
    form.Elements.push_back(picture);                                                  // 4
    SavedElement image = Element(ElementKind::ImageBox, "Image1", kNoIndex, 4, 10, 10, 40, 40);
    image.Stretch = true;
    image.Picture = BmpOf(Qt::blue, 4);
    form.Elements.push_back(image);                                                    // 5
    SavedElement gif1 = Element(ElementKind::Control, "Gif", 1, 4, 20, 20, 20, 10);   // over the image
    gif1.ClassName = std::string(ucAniGIF::kClassName);
    gif1.Settings = GifSettings(0, 0, false);
    gif1.ToolTip = "Image loaded from Remote path";
    form.Elements.push_back(gif1);                                                     // 6

    for (int16_t i = 0; i < 2; ++i) {
        SavedElement button = Element(ElementKind::CommandButton, "Command1", i, 0, 10 + 60 * i, 150, 52, 28);
        button.Caption = i == 0 ? "停止" : "暂停";
        button.ToolTip = "button " + std::to_string(i);
        form.Elements.push_back(button);
    }
    SavedElement check = Element(ElementKind::CheckBox, "chkMirror", kNoIndex, 0, 150, 150, 137, 22);
    check.Caption = "镜像";
    check.BackColor = kCheckColor;
    form.Elements.push_back(check);
    return form;
}

}  // namespace

TEST(FormLoaderTest, RestoresLayoutCaptionsColoursAndEachControlsSettings) {
    QtTimerLoop loop;
    FormLoadResult loaded = LoadForm(WriteSavedForm(ExampleForm()), loop, Classes());
    ASSERT_TRUE(loaded.Window) << loaded.Error.c_str();
    Form& form = *loaded.Window;
    ASSERT_EQ(form.windowTitle(), QString::fromUtf8("纯代码GIF动画显示控件"));
    ASSERT_EQ(form.size(), QSize(300, 200));
    ASSERT_EQ(form.ScaleMode(), kScaleModePixels);
    ASSERT_EQ(form.ScaleWidth(), 300.0f);

    auto* gif0 = form.ControlOf<ucAniGIF>("Gif", 0);
    auto* gif1 = form.ControlOf<ucAniGIF>("Gif", 1);
    ASSERT_TRUE(gif0 && gif1);
    ASSERT_EQ(gif0->Loops(), 7);
    ASSERT_EQ(gif0->Mirrored() & 3, 1);  // bit 5 marks a deferred decode still to come
    ASSERT_EQ(gif0->FrameCount(), 3);
    ASSERT_EQ(gif1->Enabled(), kFalse16);
    ASSERT_EQ(form.Find<QtSite>("Gif", 1)->ToolTip, QString("Image loaded from Remote path"));
    // Each control measures in its own container's unit: the frame and the picture box in twips.
    ASSERT_EQ(form.Find<QtSite>("Gif", 1)->Left(), 300.0f);
    ASSERT_EQ(form.Find<QtSite>("Gif", 1)->ScaleX(1, ScaleCode::Pixels, ScaleCode::ContainerSize), 15.0f);

    QLabel* label = form.Find<QLabel>("lblFrame", 0);
    ASSERT_EQ(label->text(), QString::fromUtf8("Frame & 帧"));
    ASSERT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    ASSERT_FALSE(label->autoFillBackground());
    ASSERT_EQ(form.Find<QPushButton>("Command1", 1)->toolTip(), QString("button 1"));
    ASSERT_EQ(form.Find<QPushButton>("Command1", 1)->geometry(), QRect(70, 150, 52, 28));
    ASSERT_EQ(form.Find<QCheckBox>("chkMirror")->palette().color(QPalette::Window), QColor(0, 255, 0));
    ASSERT_EQ(form.Find<Frame>("Frame1")->title(), QString("Frame1"));
    ASSERT_FALSE(form.Find<QLabel>("Gif", 0));  // the kind must match

    form.Show();
    ASSERT_TRUE(WaitFor([&] { return gif0->Action() == 1 && gif1->Action() == 1; }));
}

TEST(FormLoaderTest, PaintsEachControlOverWhatLiesBeneathIt) {
    QtTimerLoop loop;
    FormLoadResult loaded = LoadForm(ExampleForm(), loop, Classes());
    ASSERT_TRUE(loaded.Window) << loaded.Error.c_str();
    Form& form = *loaded.Window;
    auto* gif1 = form.ControlOf<ucAniGIF>("Gif", 1);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(WaitFor([&] { return form.Find<QtSite>("Gif", 1)->Paints > 0; }));

    // In the picture box at (120, 10): its colour, its picture at its top-left corner, the
    // stretched image box, and the control over the image whose transparent left half shows the
    // image's blue.
    ASSERT_TRUE(WaitFor([&] {
        const QImage shown = form.grab().toImage();
        return PixelOf(shown, 120 + 100, 10 + 80) == 0xFF8080 && PixelOf(shown, 120 + 5, 10 + 5) == 0xFF0000 &&
               PixelOf(shown, 120 + 9, 10 + 5) == 0xFF8080 && PixelOf(shown, 120 + 15, 10 + 45) == 0x0000FF &&
               PixelOf(shown, 120 + 22, 10 + 25) == 0x0000FF &&
               PixelOf(shown, 120 + 35, 10 + 25) == FrameColor(gif1->CurrentFrame());
    }));
    // In the frame: the control's mirrored frame has its transparent half on the right, showing
    // the frame's own panel as it is beside the control.
    auto* gif0 = form.ControlOf<ucAniGIF>("Gif", 0);
    ASSERT_TRUE(WaitFor([&] {
        const QImage shown = form.grab().toImage();
        return PixelOf(shown, 10 + 20 + 2, 10 + 30 + 5) == FrameColor(gif0->CurrentFrame()) &&
               PixelOf(shown, 10 + 20 + 17, 10 + 30 + 5) == PixelOf(shown, 15, 10 + 30 + 5);
    }));
}

TEST(FormLoaderTest, ControlArraysDispatchOneHandlerWithTheIndex) {
    QtTimerLoop loop;
    FormLoadResult loaded = LoadForm(ExampleForm(), loop, Classes());
    ASSERT_TRUE(loaded.Window) << loaded.Error.c_str();
    Form& form = *loaded.Window;
    ASSERT_EQ(form.Indices("Command1"), (std::vector<int16_t>{0, 1}));

    std::vector<int16_t> clicked;
    form.OnClick("Command1", [&](int16_t index) { clicked.push_back(index); });
    std::vector<int16_t> checked;
    form.OnClick("chkMirror", [&](int16_t index) { checked.push_back(index); });
    std::set<int16_t> framesFrom;
    form.OnControlEvent("Gif", EventId::FrameChanged, [&](int16_t index, ControlEvent& event) {
        ASSERT_TRUE(std::holds_alternative<FrameChangedArgs>(event.Args));
        framesFrom.insert(index);
    });
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QTest::mouseClick(form.Find<QPushButton>("Command1", 1), Qt::LeftButton);
    QTest::mouseClick(form.Find<QPushButton>("Command1", 0), Qt::LeftButton);
    ASSERT_EQ(clicked, (std::vector<int16_t>{1, 0}));
    QCheckBox* box = form.Find<QCheckBox>("chkMirror");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 11));  // on the indicator
    ASSERT_EQ(checked, (std::vector<int16_t>{kNoIndex}));
    ASSERT_TRUE(box->isChecked());
    ASSERT_TRUE(WaitFor([&] { return framesFrom.size() == 2; }));
}

TEST(FormLoaderTest, RefusesUnknownClassesAndUnreadableSettings) {
    QtTimerLoop loop;
    SavedForm unknown = ExampleForm();
    unknown.Elements[2].ClassName = "Other.Control";
    ASSERT_FALSE(LoadForm(unknown, loop, Classes()).Window);
    SavedForm unreadable = ExampleForm();
    unreadable.Elements[2].Settings = {1, 2, 3};
    ASSERT_FALSE(LoadForm(unreadable, loop, Classes()).Window);
    const std::vector<uint8_t> bytes = WriteSavedForm(ExampleForm());
    ASSERT_EQ(QString::fromStdString(LoadForm(std::span(bytes).first(40), loop, Classes()).Error), QString("truncated"));
}

// Forms beyond what a form may hold are refused whole, before anything is built, with what is
// over which limit; a form right at every limit loads.
TEST(FormLoaderTest, RefusesFormsBeyondItsLimitsWithTheLimitNamed) {
    const auto withElement = [](SavedElement e) {
        SavedForm form = ExampleForm();
        form.Elements.push_back(std::move(e));
        return form;
    };
    const auto nested = [](int depth) {
        SavedForm form = ExampleForm();
        for (int level = 1; level <= depth; ++level) {
            const auto container = static_cast<uint16_t>(level == 1 ? 0 : form.Elements.size() - 1);
            form.Elements.push_back(Element(level % 2 ? ElementKind::Frame : ElementKind::PictureBox,
                                            "Nest" + std::to_string(level), kNoIndex, container, 0, 0, 40, 40));
        }
        return form;
    };
    const auto withElements = [](size_t count) {
        SavedForm form = ExampleForm();
        while (form.Elements.size() < count) {
            form.Elements.push_back(
                Element(ElementKind::Label, "Many", int16_t(form.Elements.size()), 0, 0, 0, 4, 4));
        }
        return form;
    };
    SavedForm wideForm = ExampleForm();
    wideForm.Elements[0].WidthTwips = 0x7fffffff;
    SavedForm tallForm = ExampleForm();
    tallForm.Elements[0].HeightTwips = 0x7fffffff;
    SavedElement wideFrame = Element(ElementKind::Frame, "Wide", kNoIndex, 0, 0, 0, 10, 10);
    wideFrame.WidthTwips = 0x7fffffff;
    SavedElement tallControl = Element(ElementKind::Control, "Tall", kNoIndex, 1, 0, 0, 10, kMaxElementSidePx + 1);
    tallControl.ClassName = std::string(ucAniGIF::kClassName);
    const SavedElement largest =
        Element(ElementKind::PictureBox, "Big", kNoIndex, 0, 0, 0, kMaxElementSidePx, kMaxElementSidePx);
    const struct {
        const char* Name;
        SavedForm Form;
        const char* Error;  // empty: the form loads
    } cases[] = {
        {"a form 0x7fffffff twips wide", wideForm, "the form Main is 143165576 x 200 pixels, more than the 16384"},
        {"a form 0x7fffffff twips tall", tallForm, "the form Main is 300 x 143165576 pixels"},
        {"a frame 0x7fffffff twips wide", withElement(wideFrame), "the frame Wide is 143165576 x 10 pixels"},
        {"a control a pixel too tall", withElement(tallControl), "the control Tall is 10 x 16385 pixels"},
        {"a picture box at the largest size", withElement(largest), ""},
        {"33 containers deep", nested(kMaxNestingDepth + 1),
         "the frame Nest33 lies 33 containers deep, more than the 32 frames and picture boxes may nest"},
        {"32 containers deep", nested(kMaxNestingDepth), ""},
        {"an element too many", withElements(kMaxFormElements + 1),
         "the form has 1025 elements, more than the 1024 a form may hold"},
        {"as many elements as a form holds", withElements(kMaxFormElements), ""},
    };
    QtTimerLoop loop;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const FormLoadResult loaded = LoadForm(WriteSavedForm(c.Form), loop, Classes());
        if (*c.Error == 0) {
            ASSERT_TRUE(loaded.Window) << loaded.Error;
            EXPECT_TRUE(loaded.Window->ControlOf<ucAniGIF>("Gif", 1)) << "the rest of the form is there";
            continue;
        }
        EXPECT_FALSE(loaded.Window);
        EXPECT_EQ(loaded.Error.find(c.Error), 0u) << loaded.Error;
    }
    EXPECT_EQ(platform::ProcessMemoryLedger()->Held(), 0u) << "every refused and closed form gave its memory back";
}

// The shared limit of the process ledger for one test.
class SharedLimit {
public:
    explicit SharedLimit(uint64_t bytes) { platform::ProcessMemoryLedger()->SetLimit(bytes); }
    ~SharedLimit() { platform::ProcessMemoryLedger()->SetLimit(Old_); }
    SharedLimit(const SharedLimit&) = delete;
    SharedLimit& operator=(const SharedLimit&) = delete;

private:
    uint64_t Old_ = platform::ProcessMemoryLedger()->Limit();
};

// Many large controls on one form: those the shared budget has room for load, the others stay
// empty and say why, like a load over a control's own budget; the form and its other elements
// load as saved, its back-buffer counts beside the controls, and closing it gives all back.
TEST(FormLoaderTest, ControlsOverTheSharedBudgetStayEmptyAndTheFormLoads) {
    QtTimerLoop loop;
    const uint64_t one = [&] {
        FormLoadResult probe = LoadForm(ExampleForm(), loop, Classes());
        return probe.Window->ControlOf<ucAniGIF>("Gif", 0)->MemoryAccounted();
    }();
    ASSERT_GT(one, 0u);
    ASSERT_EQ(platform::ProcessMemoryLedger()->Held(), 0u);

    // Room for the two controls of the example form and two more.
    const SharedLimit limit(4 * one);
    SavedForm many = ExampleForm();
    for (int16_t i = 2; i < 6; ++i) {
        SavedElement gif = Element(ElementKind::Control, "Gif", i, 0, 40 * i, 120, 20, 10);
        gif.ClassName = std::string(ucAniGIF::kClassName);
        gif.Settings = GifSettings(0, 0, true);
        many.Elements.push_back(gif);
    }
    {
        FormLoadResult loaded = LoadForm(many, loop, Classes());
        ASSERT_TRUE(loaded.Window) << loaded.Error;
        Form& form = *loaded.Window;
        using movie::LoadResult;
        std::vector<LoadResult> results;
        for (int16_t i : form.Indices("Gif")) results.push_back(form.ControlOf<ucAniGIF>("Gif", i)->LastLoadResult());
        EXPECT_EQ(results, (std::vector<LoadResult>{LoadResult::Loaded, LoadResult::Loaded, LoadResult::Loaded,
                                                    LoadResult::Loaded, LoadResult::OverSharedMemoryBudget,
                                                    LoadResult::OverSharedMemoryBudget}));
        EXPECT_EQ(form.ControlOf<ucAniGIF>("Gif", 5)->FrameCount(), 0);
        EXPECT_EQ(form.Find<QLabel>("lblFrame", 0)->text(), QString::fromUtf8("Frame & 帧"));
        EXPECT_EQ(platform::ProcessMemoryLedger()->Held(), 4 * one);

        // With room for them, the back-buffers of the form, its frame and its picture box.
        const uint64_t buffers = (300 * 200 + 100 * 80 + 150 * 100) * 4;
        platform::ProcessMemoryLedger()->SetLimit(4 * one + buffers);
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_TRUE(WaitFor([&] { return form.Find<QtSite>("Gif", 1)->Paints > 0; }));
        EXPECT_EQ(platform::ProcessMemoryLedger()->Held(), 4 * one + buffers);
        EXPECT_EQ(form.ControlOf<ucAniGIF>("Gif", 1)->Action(), 1);
    }
    ASSERT_TRUE(WaitFor([] { return platform::ProcessMemoryLedger()->Held() == 0; }));
}

// A container whose back-buffer the shared budget has no room for shows its background only, and
// gets its buffer at a paint that finds the room.
TEST(FormLoaderTest, AContainerWithoutRoomForItsBackBufferShowsItsBackground) {
    QtTimerLoop loop;
    SavedForm saved = ExampleForm();
    saved.Elements.resize(1);
    FormLoadResult loaded = LoadForm(saved, loop, Classes());
    ASSERT_TRUE(loaded.Window) << loaded.Error;
    Form& form = *loaded.Window;
    {
        const SharedLimit limit(300 * 200 * 4 - 1);
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(PixelOf(form.grab().toImage(), 150, 100), 0xFFE0C0u);
        EXPECT_EQ(platform::ProcessMemoryLedger()->Held(), 0u);
    }
    form.update();
    ASSERT_TRUE(WaitFor([] { return platform::ProcessMemoryLedger()->Held() == 300 * 200 * 4; }));
}

// A mouse icon is shown as a cursor is: one larger than a cursor drawn scaled down to fit, one
// larger than the host takes for a cursor (its screen or its image) refused when the settings
// are read, leaving the control's own pointer; the control and its form load as saved either way.
TEST(FormLoaderTest, MouseIconsAreBoundedAsCursorsAre) {
    const auto iconGif = [](uint16_t screenSide, uint16_t imageSide) {
        ::quillmere::testing::GifBuilder b(screenSide, screenSide);
        b.GlobalTable({0x000000, 0xFFFFFF});
        ::quillmere::testing::AppendLongRunImage(b, 0, 0, imageSide, imageSide);
        return b.Trailer().Bytes();
    };
    const struct {
        const char* Name;
        uint16_t ScreenSide, ImageSide;
        int CursorSide;  // 0: refused, no icon
    } cases[] = {
        {"a 65535 x 65535 screen", 65535, 1, 0},
        {"a 16384 x 16384 picture", 16384, 16384, 0},
        {"an image larger than its screen", 8, 2000, 0},
        {"the largest icon taken", 1024, 1024, kMaxCursorSidePx},
        {"an icon larger than a cursor", 512, 512, kMaxCursorSidePx},
        {"an icon of a cursor's size", 32, 32, 32},
    };
    QtTimerLoop loop;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SavedForm saved = ExampleForm();
        PropertyBag bag = *SettingsOf(saved.Elements[2]);
        const auto icon = PictureRef(platform::Picture::FromGifBytes(iconGif(c.ScreenSide, c.ImageSide)));
        ASSERT_TRUE(icon);
        bag.WriteProperty("MouseIcon", icon, PictureRef{});
        bag.WriteProperty("MousePointer", int16_t{vbCustom}, int16_t{0});
        saved.Elements[2].Settings = bag.Contents();

        FormLoadResult loaded = LoadForm(WriteSavedForm(saved), loop, Classes());
        ASSERT_TRUE(loaded.Window) << loaded.Error;
        Form& form = *loaded.Window;
        QtSite& site = *form.Find<QtSite>("Gif", 0);
        ASSERT_EQ(form.ControlOf<ucAniGIF>("Gif", 0)->FrameCount(), 3);
        EXPECT_EQ(site.MousePointer(), vbCustom);
        const std::optional<QCursor> cursor = site.Cursor();
        if (c.CursorSide == 0) {
            EXPECT_FALSE(site.MouseIcon());
            EXPECT_FALSE(cursor) << "the container's own cursor shows";
            continue;
        }
        ASSERT_TRUE(cursor);
        EXPECT_EQ(cursor->pixmap().size(), QSize(c.CursorSide, c.CursorSide));
        EXPECT_EQ(cursor->pixmap().toImage().pixel(c.CursorSide / 2, c.CursorSide / 2), qRgb(255, 255, 255));
    }
}

}  // namespace quillmere::host::qt::testing
