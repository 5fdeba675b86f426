// SPDX-License-Identifier: MIT
// The load pipeline: the empty state every failure leaves, what a successful load raises and
// keeps, the byte-array and file entries, the design-time picture assignment and the reset.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "control/control_harness.h"
#include "platform/gdi.h"
#include "platform/picture.h"
#include "platform/workers/copy_ahead.h"

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;

// Exactly a new control's state: nothing of an earlier or a rejected file stays behind, in the
// record, in what the host reads, or in what it saves.
void ExpectEmpty(ucAniGIF& g) {
    const movie::Movie& r = g.Movie();
    EXPECT_EQ(g.ActualWidth(), 0);
    EXPECT_EQ(g.ActualHeight(), 0);
    EXPECT_EQ(g.Loops(), 0);
    EXPECT_EQ(g.LoopsRemaining(), 0);
    EXPECT_EQ(r.LoopsRemaining(), 0);
    EXPECT_TRUE(r.FrameGifBuffer().empty());
    // A fresh bag takes the save, so its content comes from this control's present state alone.
    // "Loops" has to be left out altogether, while "GIF" has to read back as an empty array and
    // not as the {1} passed along with the read.
    host::PropertyBag saved;
    g.WriteProperties(saved);
    EXPECT_FALSE(saved.Contains("Loops"));
    EXPECT_EQ(saved.ReadBytes("GIF", {1}), host::ByteArray{});
    // Frames count from 1, so a current frame of 0 goes with a frame count of 0 and means that
    // nothing is loaded.
    EXPECT_EQ(g.CurrentFrame(), 0);
    EXPECT_EQ(g.FrameCount(), 0);
    EXPECT_EQ(g.Action(), 0);
    EXPECT_TRUE(r.Frames().empty());
    EXPECT_TRUE(r.DataBlocks().empty());
    EXPECT_TRUE(r.FirstBlockPos().empty());
    EXPECT_TRUE(r.GifBytes().empty());
    EXPECT_TRUE(r.Tables().ColorTables.empty());
    EXPECT_TRUE(r.Cache().ColorTables.empty());
    EXPECT_TRUE(r.MaskColorTable().empty());
    EXPECT_EQ(r.Tables().LoadedTable, 0);
    EXPECT_EQ(int(r.CacheValid()), 0);
    EXPECT_EQ(r.ScreenWidth(), 0);
    EXPECT_EQ(r.ScreenHeight(), 0);
    EXPECT_EQ(r.Loops(), 0);
    EXPECT_EQ(g.ScaleFactorX(), 0.0f);
    EXPECT_EQ(g.ScaleFactorY(), 0.0f);
    EXPECT_EQ(g.TimerProc(), nullptr);
    // These checks show just that the record has let go of its handles. That the objects behind
    // them are really deleted is checked in ResetReleasesEveryDrawingObject, which keeps copies of
    // the handles.
    EXPECT_FALSE(r.FramesDC());
    EXPECT_FALSE(r.FramesBitmap());
    EXPECT_FALSE(r.CanvasDC());
    EXPECT_FALSE(r.CanvasBitmap());
    EXPECT_FALSE(r.MaskBitmap());
}

// A temporary file that goes away with the test.
class TempFile {
public:
    // The process id in the name keeps test processes that run side by side apart. Within one
    // process the name alone tells files apart: two objects of the same name would share one path,
    // the later overwriting the earlier and the first destructor removing it for both.
    explicit TempFile(const std::vector<uint8_t>& bytes, const std::string& name = "quillmere-load-test.gif")
        : Path(fs::temp_directory_path() / (std::to_string(::getpid()) + "-" + name)) {
        // Binary mode keeps bytes that look like line ends as they are. The stream closes at the
        // end of the constructor, so the content is on disk before a load opens the path; an empty
        // vector still creates a file, of length 0.
        std::ofstream out(Path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { fs::remove(Path); }
    std::string Name() const { return Path.string(); }

private:
    fs::path Path;
};

// At 29 bytes this is longer than the 13 bytes of a GIF's header and screen descriptor, so its
// length alone gives no ground for the refusal.
const std::vector<uint8_t> kPngHead = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                       'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0};

// Every failing load leaves the empty state, even after a good load, raises nothing, asks for no
// repaint, and keeps the property settings.
TEST(LoadPipeline, FailureLeavesTheEmptyState) {
    // The file that fills the control before each failing load: 6 x 4 pixels, three frames. The
    // cases below capture it and the other files by reference, so all of them have to be declared
    // before the table and outlive it.
    const std::vector<uint8_t> good = SolidFramesGif(6, 4, 3);
    const std::vector<uint8_t> noImages = GifBuilder(4, 4).GlobalTable({0, 0xFFFFFF}).Trailer().Bytes();
    // The image brings no local table and the file has no global one, so there are no colours to
    // draw it with.
    const std::vector<uint8_t> noTable = GifBuilder(4, 4).Image({0, 0, 1, 1, {0}}).Trailer().Bytes();
    // The rejected files below carry a screen size and a loop count of their own.
    const std::vector<uint8_t> cutBeforeImage = GifBuilder(7, 5).GlobalTable({0, 0xFFFFFF}).Loop(9).Bytes();
    // The first image has a table of its own and is accepted; the second has none and there is no
    // global one. The failure thus comes when one frame, the 8 x 6 screen and the loop count 4
    // have already been read, and all of that has to go again.
    const std::vector<uint8_t> secondWithoutTable = GifBuilder(8, 6)
                                                        .Loop(4)
                                                        .Image({0, 0, 2, 2, std::vector<uint8_t>(4, 1), {0, 0xFF}})
                                                        .Image({0, 0, 8, 6, std::vector<uint8_t>(48, 1)})
                                                        .Trailer()
                                                        .Bytes();
    // One 65535 x 65535 image of a few data bytes: no strip that large can be made.
    const std::vector<uint8_t> tooLarge = GifBuilder(9, 9)
                                              .GlobalTable({0, 0xFFFFFF})
                                              .Loop(3)
                                              .Raw({0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,  //
                                                    0x02, 0x02, 0x44, 0x01, 0x00})
                                              .Trailer()
                                              .Bytes();
    // Its only image has no pixels: no strip can be made for it.
    const std::vector<uint8_t> emptyImage =
        GifBuilder(4, 4).GlobalTable({0, 0xFFFFFF}).Raw({0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}).Trailer().Bytes();
    // Large enough that their copies run on threads while the walk goes on.
    const std::string padding(platform::kCopyInBackgroundBytes, 'c');
    // The padding alone has kCopyInBackgroundBytes characters, so the file exceeds that size
    // whatever its headers add. It stands after the loop count with no image behind it, so the
    // walk passes all of it before the load can fail.
    const std::vector<uint8_t> largeCutBeforeImage =
        GifBuilder(7, 5).GlobalTable({0, 0xFFFFFF}).Loop(9).Comment(padding).Bytes();
    // Here the padding lies between the two images: the walk has a valid first frame, passes the
    // whole comment and fails only at the second image.
    const std::vector<uint8_t> largeSecondWithoutTable = GifBuilder(8, 6)
                                                             .Loop(4)
                                                             .Image({0, 0, 2, 2, std::vector<uint8_t>(4, 1), {0, 0xFF}})
                                                             .Comment(padding)
                                                             .Image({0, 0, 8, 6, std::vector<uint8_t>(48, 1)})
                                                             .Trailer()
                                                             .Bytes();
    // The three files exist at the same time, hence a name for each; with the default name they
    // would overwrite one another.
    const TempFile emptyFile({}, "empty.gif");
    const TempFile pngFile(kPngHead, "image.png");
    const TempFile noImagesFile(noImages, "no-images.gif");

    struct Case {
        const char* Name;
        std::function<Bool16(ucAniGIF&)> Load;
    };
    // Array and file entries share one signature here, so each case goes through the same checks.
    // In "three dimensions" the bytes are those of the good file, which leaves the dimension count
    // of 3 as the sole reason for the refusal.
    const Case cases[] = {
        {"empty array", [](ucAniGIF& g) { return g.LoadAnimatedGIF_Array({}); }},
        {"three dimensions", [&](ucAniGIF& g) { return g.LoadAnimatedGIF_Array(good, 3); }},
        {"PNG bytes", [](ucAniGIF& g) { return g.LoadAnimatedGIF_Array(kPngHead); }},
        {"a GIF without images", [&](ucAniGIF& g) { return g.LoadAnimatedGIF_Array(noImages); }},
        {"an image without a colour table", [&](ucAniGIF& g) { return g.LoadAnimatedGIF_Array(noTable); }},
        {"cut before its first image", [&](ucAniGIF& g) { return g.LoadAnimatedGIF_Array(cutBeforeImage); }},
        {"a second image without a colour table",
         [&](ucAniGIF& g) { return g.LoadAnimatedGIF_Array(secondWithoutTable); }},
        {"an image too large to build", [&](ucAniGIF& g) { return g.LoadAnimatedGIF_Array(tooLarge); }},
        {"a single image of no pixels", [&](ucAniGIF& g) { return g.LoadAnimatedGIF_Array(emptyImage); }},
        {"a large file cut before its first image",
         [&](ucAniGIF& g) { return g.LoadAnimatedGIF_Array(largeCutBeforeImage); }},
        {"a large file whose second image has no colour table",
         [&](ucAniGIF& g) { return g.LoadAnimatedGIF_Array(largeSecondWithoutTable); }},
        {"missing file", [](ucAniGIF& g) { return g.LoadAnimatedGIF_File("/nonexistent/dir/none.gif"); }},
        {"empty file", [&](ucAniGIF& g) { return g.LoadAnimatedGIF_File(emptyFile.Name()); }},
        {"PNG file", [&](ucAniGIF& g) { return g.LoadAnimatedGIF_File(pngFile.Name()); }},
        {"a directory", [](ucAniGIF& g) { return g.LoadAnimatedGIF_File(fs::temp_directory_path().string()); }},
        {"file without images", [&](ucAniGIF& g) { return g.LoadAnimatedGIF_File(noImagesFile.Name()); }},
    };
    for (bool runMode : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (runMode ? ", run mode" : ", design mode"));
            ControlHarness h(runMode);
            // Two settings to be read back after the failure. Stretch 2 also leaves the control's
            // size alone at a load, as the table in ResizeAfterLoadFollowsTheStretchMode shows.
            h.Gif.SetStretch(2);
            h.Gif.SetOffsetX(3);
            // The good load gives the emptiness checks something to find: on a new control they
            // would pass even if the failing load cleared nothing.
            ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(good));
            ASSERT_EQ(h.Gif.FrameCount(), 3);
            // Drops what the good load raised and requested; otherwise the checks below would
            // count its records as those of the failing load.
            h.ClearRecords();
            EXPECT_EQ(c.Load(h.Gif), host::kFalse16);
            ExpectEmpty(h.Gif);
            EXPECT_TRUE(h.Site.Events.empty());
            EXPECT_EQ(h.Site.RefreshRequests, 0);
            EXPECT_TRUE(h.Site.PropertyChanges.empty());
            EXPECT_EQ(h.Gif.Stretch(), 2);
            EXPECT_EQ(h.Gif.OffsetX(), 3);
            // A timer armed for the three good frames must be gone as well, or it would go on
            // firing for a control without frames.
            EXPECT_EQ(h.Loop.ArmedTimerCount(), 0u);
        }
    }
}

// The pipeline announces a single frame at run time once, after asking for a repaint; the frame
// builder announces it too when DelayAnimation holds bit 1. Several frames: the pipeline is quiet.
TEST(LoadPipeline, FrameChangedAtLoad) {
    struct Case {
        const char* Name;
        bool RunMode;
        int Frames;
        int32_t DelayAnimation;
        size_t WantEvents;
    };
    // Bit 1 has the value 2, so modes 2 and 3 hold it and modes 0 and 1 do not. One frame at run
    // time in mode 3 gives one event from the builder and one from the pipeline, 2 in all; in mode
    // 1 just the pipeline's remains. At design time the pipeline stays quiet too, which gives 0.
    const Case cases[] = {
        {"one frame", true, 1, 1, 1},
        {"one frame, no deferred build", true, 1, 0, 1},
        {"one frame, builder announces too", true, 1, 2, 2},
        {"one frame, mode 3", true, 1, 3, 2},
        {"one frame at design time", false, 1, 1, 0},
        {"three frames, deferred", true, 3, 1, 0},
        {"three frames, built at once", true, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ControlHarness h(c.RunMode);
        h.Gif.SetDelayAnimation(c.DelayAnimation);
        // Stays at -1 if no event arrives, which cannot be mistaken for a count of repaint
        // requests.
        int refreshesAtEvent = -1;
        // Runs inside the load, while the event is being raised, and so catches the order of the
        // two: a repaint asked for after the event would not be in the count yet. With two events
        // the value kept is that of the second.
        h.Site.OnEvent = [&](host::ControlEvent&) { refreshesAtEvent = h.Site.RefreshRequests; };
        h.ClearRecords();
        ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(SolidFramesGif(5, 5, c.Frames)));
        EXPECT_EQ(h.Gif.CurrentFrame(), 1);
        EXPECT_EQ(h.Gif.FrameCount(), c.Frames);
        ASSERT_EQ(h.Site.Events.size(), c.WantEvents);
        for (const host::ControlEvent& e : h.Site.Events) {
            EXPECT_EQ(e.Id, host::EventId::FrameChanged);
            const auto& args = std::get<host::FrameChangedArgs>(e.Args);
            EXPECT_EQ(args.FrameIndex, 1);
            EXPECT_EQ(args.viaTimer, host::kFalse16);
        }
        // Without an event the value is still -1, so the order is checked only where one is
        // expected.
        if (c.WantEvents > 0) {
            EXPECT_GE(refreshesAtEvent, 1);
        }
    }
}

TEST(LoadPipeline, ByteArrayOfTwoDimensionsIsTakenInMemoryOrder) {
    std::vector<uint8_t> bytes = SolidFramesGif(3, 3, 1);
    // The resize below has to lengthen the file. Were the generated GIF 100 bytes or more, it
    // would cut the file or leave it as it is, and nothing would follow the trailer.
    ASSERT_LT(bytes.size(), 100u);
    bytes.resize(100, 0x5A);  // after the trailer: never read
    ControlHarness h(/*runMode=*/false);
    // The bytes are handed over flat, with 2 as the number of dimensions. The padding counts as
    // part of the array, so GifBytes has to hold all 100 bytes although parsing ends at the
    // trailer.
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(bytes, 2));
    EXPECT_EQ(h.Gif.Movie().GifBytes(), bytes) << "design time keeps the bytes for saving";
}

// The array reaches GifBytes whole whatever the control held before, also when it is the
// control's own bytes or a part of them that overlaps where it goes.
TEST(LoadPipeline, ByteArrayReachesGifBytesWhole) {
    const std::vector<uint8_t> small = SolidFramesGif(3, 3, 1);
    const std::vector<uint8_t> large = SolidFramesGif(40, 30, 4);
    // Reading ends at the first trailer, so the joined file counts as one frame, that of the small
    // file. The part that starts at small.size() is the whole large file and has four.
    std::vector<uint8_t> both = small;  // a second file after the first one's trailer
    both.insert(both.end(), large.begin(), large.end());

    ControlHarness h(/*runMode=*/false);  // design time keeps GifBytes
    // A reference to the control's own buffer, not a copy: it shows the new content after each
    // load, and spans made from it point into the very memory the load writes to.
    const std::vector<uint8_t>& held = h.Gif.Movie().GifBytes();
    // Both are functions so that they are evaluated when their step runs. A span over the held
    // bytes made while the table is built would have the size and address of the buffer before any
    // load.
    struct Step {
        const char* Name;
        std::function<std::vector<uint8_t>()> Want;
        std::function<std::span<const uint8_t>()> Bytes;
        int32_t Frames;
    };
    // The order matters, since each of the last three steps uses what the step before left. The
    // third leaves small plus large, the fourth loads that onto itself, the fifth keeps the large
    // part and so moves it to the front, and the last drops its final byte, the trailer, which
    // still leaves four frames.
    const Step steps[] = {
        {"a file", [&] { return large; }, [&] { return std::span(large); }, 4},
        {"a shorter one", [&] { return small; }, [&] { return std::span(small); }, 1},
        {"a longer one", [&] { return both; }, [&] { return std::span(both); }, 1},
        {"the control's own bytes", [&] { return both; }, [&] { return std::span(held); }, 1},
        {"a later part of them", [&] { return large; }, [&] { return std::span(held).subspan(small.size()); }, 4},
        {"an earlier part of them", [&] { return std::vector<uint8_t>(large.begin(), large.end() - 1); },
         [&] { return std::span(held).first(large.size() - 1); }, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        // Taken before the load, as a copy, so the expected bytes cannot change along with the
        // buffer.
        const std::vector<uint8_t> want = step.Want();
        ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(step.Bytes()));
        EXPECT_EQ(h.Gif.FrameCount(), step.Frames);
        // Compares as a plain bool, so a failure prints the two sizes and not the content of both
        // vectors.
        EXPECT_TRUE(held == want) << "have " << held.size() << " bytes, want " << want.size();
    }
}

// Only fit, shrink-to-fit and actual size resize the control after a load from a file or array.
TEST(LoadPipeline, ResizeAfterLoadFollowsTheStretchMode) {
    const std::vector<uint8_t> gif = SolidFramesGif(20, 10, 2);
    const TempFile file(gif);
    struct Case {
        int32_t Stretch;
        int32_t WantWidthPx, WantHeightPx;
    };
    // The control starts at 100 x 100 pixels and the GIF has 20 x 10. Mode 1 scales by the smaller
    // of 100/20 = 5 and 100/10 = 10, which gives 100 x 50. Modes 3 and 4 agree on 20 x 10 because
    // the GIF already fits and is not enlarged. Modes 0 and 2 leave the size alone.
    const Case cases[] = {{0, 100, 100}, {1, 100, 50}, {2, 100, 100}, {3, 20, 10}, {4, 20, 10}};
    for (bool fromFile : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("stretch " + std::to_string(c.Stretch) + (fromFile ? " from a file" : " from an array"));
            // Each case needs a new control: one that an earlier case had resized to 20 x 10 would
            // no longer start from the 100 x 100 the expected sizes rest on.
            ControlHarness h;
            h.Gif.SetStretch(c.Stretch);
            const Bool16 loaded = fromFile ? h.Gif.LoadAnimatedGIF_File(file.Name()) : h.Gif.LoadAnimatedGIF_Array(gif);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(h.Site.WidthPx(), c.WantWidthPx);
            EXPECT_EQ(h.Site.HeightPx(), c.WantHeightPx);
        }
    }
}

TEST(LoadPipeline, FileNamesOfAnyCharacters) {
    const std::vector<uint8_t> gif = SolidFramesGif(4, 4, 1);
    // The name is spelled in UTF-8 bytes. A hex escape takes in every hex digit that follows, so
    // the '-' and the '.' also serve to end the escapes before them; a letter from a to f in their
    // place would become part of the number.
    const TempFile file(gif, "\xE4\xB8\xAD-\xC3\xA9.gif");  // U+4E2D and U+00E9
    ControlHarness h;
    EXPECT_TRUE(h.Gif.LoadAnimatedGIF_File(file.Name()));
}

TEST(LoadPipeline, SingleByteText) {
    // The limit lies between U+00FF, the last character accepted, and U+0100, the first refused.
    // One character above it is enough to refuse the whole text, and an empty text passes.
    const std::pair<std::u16string, bool> cases[] = {
        {u"", true}, {u"plain.gif", true}, {u"\u00E9t\u00E9\u00FF.gif", true}, {u"a\u0100", false}, {u"\u4E2D.gif", false},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(IsSingleByteText(text), want);
}

TEST(LoadPipeline, SecondLoadStartsFromTheEmptyState) {
    // Everything the second load must not inherit: a loop count, a larger screen, a second frame
    // and two local colour tables.
    const std::vector<uint8_t> withLocals = GifBuilder(4, 4)
                                                .Loop(5)
                                                .Image({0, 0, 2, 2, std::vector<uint8_t>(4, 1), {0x112233, 0x445566}})
                                                .Image({0, 0, 4, 4, std::vector<uint8_t>(16, 1), {0x778899, 0xAABBCC}})
                                                .Trailer()
                                                .Bytes();
    const std::vector<uint8_t> plain = SolidFramesGif(3, 2, 1);
    ControlHarness h(/*runMode=*/false);
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(withLocals));
    EXPECT_EQ(h.Gif.Loops(), 5);
    // The two local tables make three entries, as the list holds one more beside them.
    EXPECT_EQ(h.Gif.Movie().Tables().ColorTables.size(), 3u);
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(plain));
    const movie::Movie& r = h.Gif.Movie();
    // The second file states no loop count, so a 5 here could only be left over from the first.
    EXPECT_EQ(h.Gif.Loops(), 0);
    EXPECT_EQ(h.Gif.FrameCount(), 1);
    // An assertion, since the next line indexes the first table and would read out of range if the
    // list were empty.
    ASSERT_EQ(r.Tables().ColorTables.size(), 1u);
    EXPECT_EQ(r.Tables().ColorTables[0][1], 0xFF0000u);
    EXPECT_EQ(r.ScreenWidth(), 3);
    EXPECT_EQ(r.ScreenHeight(), 2);
}

// The reset puts the displaced bitmaps back before deleting the sections, so they are really gone.
TEST(LoadPipeline, ResetReleasesEveryDrawingObject) {
    ControlHarness h;
    h.Gif.SetDelayAnimation(0);
    // Disposal 1 and a transparent colour are asked for so that there may be a canvas and a mask
    // to release as well as the strip.
    ASSERT_TRUE(h.Gif.LoadAnimatedGIF_Array(SolidFramesGif(6, 6, 3, /*disposal=*/1, /*transparent=*/true)));
    const movie::Movie& m = h.Gif.Movie();
    // The handles are copied out by value because the record's accessors give empty ones after the
    // reset, and the objects could then no longer be asked for.
    const struct {
        platform::HDC FramesDC, CanvasDC;
        platform::HBITMAP FramesBitmap, CanvasBitmap, MaskBitmap;
    } r{m.FramesDC(), m.CanvasDC(), m.FramesBitmap(), m.CanvasBitmap(), m.MaskBitmap()};
    // The strip has to exist, or the loops below could skip every handle and the test would pass
    // without checking anything. The canvas and the mask may be missing, hence the tests for null
    // there.
    ASSERT_TRUE(r.FramesDC);
    ASSERT_TRUE(r.FramesBitmap);
    // An empty array fails to load, but the control is reset first, and that reset is what is
    // tested here.
    h.Gif.LoadAnimatedGIF_Array({});
    platform::BITMAPINFO info;
    const platform::HDC screen = platform::GetDC({});
    for (platform::HBITMAP bitmap : {r.FramesBitmap, r.CanvasBitmap, r.MaskBitmap}) {
        if (bitmap) {
            // With no buffer and no lines to copy, GetDIBits merely fills in the header. It
            // returns 0 on failure, so 0 here means that the handle no longer names a bitmap.
            EXPECT_EQ(platform::GetDIBits(screen, bitmap, 0, 0, nullptr, &info, platform::DIB_RGB_COLORS), 0);
        }
    }
    for (platform::HDC dc : {r.FramesDC, r.CanvasDC}) {
        if (dc) {
            // SetStretchBltMode returns the mode set before, or 0 on failure, which makes it a
            // probe for whether the device context still exists.
            EXPECT_EQ(platform::SetStretchBltMode(dc, platform::HALFTONE), 0);
        }
    }
    platform::ReleaseDC({}, screen);
}

TEST(LoadPipeline, DesignTimePictureSizesTheControlToTheGif) {
    const std::vector<uint8_t> gif = SolidFramesGif(30, 20, 2);
    const PictureRef picture = platform::Picture::FromGifBytes(gif);
    ASSERT_NE(picture, nullptr);

    ControlHarness design(/*runMode=*/false);
    // At a load from an array, mode 0 would leave the control at 100 x 100. The picture assignment
    // has to size it to 30 x 20 all the same and leave the mode at 0.
    design.Gif.SetStretch(0);
    design.ClearRecords();
    design.Gif.SetAnimatedGIF(picture);
    EXPECT_EQ(design.Gif.CurrentFrame(), 1);
    EXPECT_EQ(design.Site.WidthPx(), 30);
    EXPECT_EQ(design.Site.HeightPx(), 20);
    // With the control at exactly the GIF's size the factors are 30/30 and 20/20.
    EXPECT_EQ(design.Gif.ScaleFactorX(), 1.0f);
    EXPECT_EQ(design.Gif.ScaleFactorY(), 1.0f);
    EXPECT_EQ(design.Gif.Stretch(), 0);
    EXPECT_EQ(design.Gif.Movie().GifBytes(), gif);
    EXPECT_GE(design.Site.RefreshRequests, 1);
    // Comparing the whole list also rules out a second notice, or one for another property such as
    // the stretch mode.
    EXPECT_EQ(design.Site.PropertyChanges, std::vector<std::string>{"AnimatedGIF"});

    // Nothing empties the control and still reports the change.
    design.ClearRecords();
    design.Gif.SetAnimatedGIF(nullptr);
    ExpectEmpty(design.Gif);
    EXPECT_GE(design.Site.RefreshRequests, 1);
    EXPECT_EQ(design.Site.PropertyChanges, std::vector<std::string>{"AnimatedGIF"});

    // At run time the same picture is ignored: no frame is loaded, the width stays at the initial
    // 100 and neither a repaint nor a property change is reported.
    ControlHarness run(/*runMode=*/true);
    run.ClearRecords();
    run.Gif.SetAnimatedGIF(picture);
    EXPECT_EQ(run.Gif.CurrentFrame(), 0);
    EXPECT_EQ(run.Site.WidthPx(), 100);
    EXPECT_EQ(run.Site.RefreshRequests, 0);
    EXPECT_TRUE(run.Site.PropertyChanges.empty());
}

}  // namespace
}  // namespace quillmere::testing
