// SPDX-License-Identifier: MIT
// Renders the GIFs of the conformance corpus through the headless host and compares every frame
// with the reference renderings, pixel for pixel wherever the control's rules and the
// reference's coincide; every place where they do not is counted by its rule and summarised.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/ucAniGIF.h"
#include "host/headless/loaded_animation.h"
#include "platform/file.h"
#include "tools/composition_model.h"
#include "tools/corpus_references.h"
#include "support/corpus_files.h"
#include "tools/gif_reading.h"

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;
using host::headless::CapturedFrame;
using host::headless::RecordOutcome;
using host::headless::RenderSettings;
using platform::COLORREF;

// Two host backgrounds: a pixel shows the host's background exactly when it takes each one's
// colour, so transparency is read without guessing from colours.
constexpr COLORREF kBackgroundA = platform::RGB(0x12, 0x34, 0x56);
// Each channel is the complement of kBackgroundA's (0x12 + 0xED = 0xFF), so the two backgrounds
// differ in all three channels.
constexpr COLORREF kBackgroundB = platform::RGB(0xED, 0xCB, 0xA9);
constexpr int32_t kMinFrameDelayMs = 50;  // the control's default minimum display time

// The rules by which the control's frames depart from a reference, or a reference is not used.
enum class Departure {
    // The summary lists the rules in this order, because DepartureLog keys a std::map by the
    // enumerator.
    ImagesBeyondReferenceCanvas,
    ScreenSmallerThanReferenceCanvas,
    UnmaskedCanvasBlack,
    IndexBeyondTable,
    FirstImageDisposal3,
    ReferenceFillsUncovered,
    ReferenceFillsDisposed,
    ImageMagickFillsAfterDisposal2,
    DamagedImageData,
    SuiteMergesImages,
    SuiteExpectsNothing,
    ControlRejects,
    SurfaceTooLarge,
    HostBufferTooLarge,
    EmptyScreen,
    ReferenceFrameCount,
    PillowGreyPalette,
    ImageMagickGreyLevels,
    NoReference,
};

// Gives the text that follows the file count in a summary line. The switch has no default and
// covers every enumerator, so the last return serves only a value outside the enum.
const char* Describe(Departure departure) {
    switch (departure) {
        case Departure::ImagesBeyondReferenceCanvas:
            return "images reach beyond the reference's canvas (the header's screen); the control's "
                   "screen is their union extent: only the common region compared";
        case Departure::ScreenSmallerThanReferenceCanvas:
            return "the union extent is smaller than the reference's canvas: only the common region "
                   "compared";
        case Departure::UnmaskedCanvasBlack:
            return "canvas without a mask: areas no image covered are black, not compared";
        case Departure::IndexBeyondTable:
            return "pixel indices at or beyond their table's colour count: not compared";
        case Departure::FirstImageDisposal3:
            return "disposal 3 on the first image is kept as 0: the pixels it would restore are not "
                   "compared";
        case Departure::ReferenceFillsUncovered:
            return "the reference fills never-covered areas with a background colour where the "
                   "control shows the host's background: not compared";
        case Departure::ReferenceFillsDisposed:
            return "the reference fills disposal-2 areas of opaque images with a background colour "
                   "where the control shows the host's background: not compared";
        case Departure::ImageMagickFillsAfterDisposal2:
            return "ImageMagick may fill never-covered areas with an opaque background once a "
                   "disposal 2 has happened: those areas not compared with it";
        case Departure::DamagedImageData:
            return "images whose data does not deliver every pixel: their pixels not compared";
        case Departure::SuiteMergesImages:
            return "the suite shows images without a graphic control as one frame: compared with the "
                   "control frame of the group's last image";
        case Departure::SuiteExpectsNothing:
            return "the suite expects no frames, the control shows the images: compared with the "
                   "tools' renderings";
        case Departure::ControlRejects:
            return "the control accepts no image (by its parse rules) where a reference shows frames";
        case Departure::SurfaceTooLarge:
            return "surfaces beyond the size limit: the control refuses the file";
        case Departure::HostBufferTooLarge:
            return "the control loads the file, but its screen needs a back-buffer beyond the "
                   "headless host's limit: not rendered";
        case Departure::EmptyScreen:
            return "the images have no area: the control cannot make its frame strip and refuses "
                   "the file";
        case Departure::ReferenceFrameCount:
            return "the references cover a different number of frames than the control shows: only "
                   "frames with a reference compared";
        case Departure::PillowGreyPalette:
            return "Pillow reads all-grey palettes other than the identity as luminance: its frames "
                   "not used";
        case Departure::ImageMagickGreyLevels:
            return "ImageMagick re-encodes the levels of all-grey images as if they were linear: "
                   "intermediate greys not compared with it (Pillow preferred for identity greys)";
        case Departure::NoReference:
            return "no reference rendering: load outcome and display times checked only";
    }
    return "?";
}

// Keeps a set of file names for each rule, so a rule noted for thousands of pixels of one file
// still counts that file once.
class DepartureLog {
public:
    void Note(Departure departure, const std::string& file) { Files_[departure].insert(file); }
    std::string Summary(size_t filesSeen, size_t filesCompared, uint64_t pixelsCompared) const {
        std::ostringstream out;
        out << "Corpus conformance: " << filesSeen << " files, " << filesCompared
            << " compared with references, " << pixelsCompared << " pixels compared exactly.\n"
            << "Departures by rule (files):\n";
        // A rule that was never noted has no entry and prints no line.
        for (const auto& [departure, files] : Files_) {
            out << "  " << files.size() << "  " << Describe(departure) << "\n";
        }
        return out.str();
    }

private:
    std::map<Departure, std::set<std::string>> Files_;
};

// Frames keep the order in which the host delivered them; CheckFile later takes frame k from
// position k - 1.
struct Rendering {
    RecordOutcome Outcome = RecordOutcome::NotLoaded;
    std::vector<CapturedFrame> Frames;
};

Rendering Render(std::span<const uint8_t> gif, COLORREF background, int32_t decodeWorkers) {
    Rendering rendering;
    RenderSettings settings;
    settings.HostBackground = background;
    settings.DecodeWorkers = decodeWorkers;
    rendering.Outcome = host::headless::RenderOnePass<ucAniGIF>(
        gif, settings, [&](const CapturedFrame& frame) {
            rendering.Frames.push_back(frame);
            return true;
        });
    return rendering;
}

// Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes.
uint64_t RowBytes(uint64_t bitsPerPixel, uint64_t widthPx) {
    return (bitsPerPixel * widthPx + 31) / 32 * 4;
}

// Each verdict implies an outcome that CheckFile expects: NoArea and SurfaceTooLarge mean the file
// does not load, HostBufferTooLarge that it loads but is too large to render.
enum class Fit { Fits, NoArea, SurfaceTooLarge, HostBufferTooLarge };

// Whether the control can make its surfaces (strip, canvas, mask), and the host its back-buffer.
Fit SurfacesFit(const GifReading& reading) {
    // The strip holds the frames side by side, so widths add up and the tallest image sets the
    // height: images of 10x4 and 6x9 need 16x9. The sums are 64-bit so that many wide images
    // cannot overflow them.
    uint64_t stripWidth = 0;
    uint64_t stripHeight = 0;
    for (const ReadImage& image : reading.Images) {
        stripWidth += uint64_t(image.Width);
        stripHeight = std::max(stripHeight, uint64_t(image.Height));
    }
    if (stripWidth == 0 || stripHeight == 0) return Fit::NoArea;
    const uint64_t screenW = uint64_t(reading.ScreenWidth);
    const uint64_t screenH = uint64_t(reading.ScreenHeight);
    const bool direct = ChooseControlMode(reading) == ControlMode::Direct;
    // Direct mode composes nothing, so it has no canvas to count.
    const uint64_t canvas = direct ? 0 : RowBytes(24, screenW) * screenH;
    // The limit holds for each surface on its own, hence the larger of the two is compared and not
    // their sum. The strip's width must also fit a signed 32-bit integer.
    if (std::max(RowBytes(8, stripWidth) * stripHeight, canvas) > platform::kMaxSurfaceBytes ||
        stripWidth > uint64_t(INT32_MAX)) {
        return Fit::SurfaceTooLarge;
    }
    // Tested last, because a file the control refuses never reaches the host's buffer. At 4 bytes
    // a pixel the buffer can exceed the limit where the canvas, at about 3, stays within it.
    if (screenW * screenH * 4 > platform::kMaxSurfaceBytes) return Fit::HostBufferTooLarge;
    return Fit::Fits;
}

// Shifts bind tighter than the mask, so each side isolates one channel: 0x808080 is grey, 0x808081
// is not.
bool IsGrey(uint32_t rgb) {
    return (rgb >> 16 & 0xFF) == (rgb >> 8 & 0xFF) && (rgb >> 8 & 0xFF) == (rgb & 0xFF);
}

// The result decides in CheckFile whether Pillow is used and which tool comes first, and in
// CompareFrame whether ImageMagick's intermediate greys are left out.
enum class Greys { None, Identity, Other };

// Whether every table the images use holds only greys, and whether each is then the identity
// (entry i is grey level i).
Greys GreyPalettes(const GifReading& reading) {
    bool identity = true;
    for (const ReadImage& image : reading.Images) {
        const ReadTable& table = reading.Tables[image.Table];
        for (uint32_t i = 0; i < table.Count; ++i) {
            if (!IsGrey(table.Rgb[i])) return Greys::None;
            // Entry 128 must be 0x808080 to keep the identity. A two-entry table of black and
            // white is Other, since entry 1 would have to be 0x010101. Every table in use must
            // pass, so one exception settles it for the file.
            identity = identity && table.Rgb[i] == i * 0x010101u;
        }
    }
    return identity ? Greys::Identity : Greys::Other;
}

struct Rgb {
    uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
// The captured frame is packed at 3 bytes a pixel without row padding; x and y must lie inside it.
Rgb PixelOf(const CapturedFrame& frame, int32_t x, int32_t y) {
    const size_t at = (size_t(y) * size_t(frame.WidthPx) + size_t(x)) * 3;
    return Rgb{frame.Rgb[at], frame.Rgb[at + 1], frame.Rgb[at + 2]};
}
// A COLORREF keeps red in its lowest byte, so kBackgroundA, numerically 0x563412, becomes R 0x12,
// G 0x34, B 0x56.
Rgb RgbOf(COLORREF colour) {
    return Rgb{uint8_t(colour & 0xFF), uint8_t(colour >> 8 & 0xFF), uint8_t(colour >> 16 & 0xFF)};
}
std::string Hex(const Rgb& c) {
    // Six digits and the terminator take 7 of the 8 bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.R, c.G, c.B);
    return text;
}

// How one pixel is judged, decided from the two rule models before any colour is looked at.
enum class Judgement { Opaque, Transparent, Skip, Unexplained };

// JudgePixel gives a reason with every Skip and with nothing else. Unexplained is not a way out:
// such a pixel is compared and always counts as differing.
struct PixelRule {
    Judgement How = Judgement::Skip;
    std::optional<Departure> Why;
};

// afterDisposal2: an image before the frame being judged had disposal 2.
PixelRule JudgePixel(const Provenance& control, const Provenance& reference, ReferenceKind kind,
                     bool firstImageDisposal3, bool afterDisposal2) {
    using S = PixelSource;
    // What these two sources show is not predictable, so they are ruled out before anything else,
    // whichever of the two models they appear in.
    if (control.Source == S::OutOfTable || reference.Source == S::OutOfTable) {
        return {Judgement::Skip, Departure::IndexBeyondTable};
    }
    if (control.Source == S::Damaged || reference.Source == S::Damaged) {
        return {Judgement::Skip, Departure::DamagedImageData};
    }
    // Black agrees only with a reference pixel that no image covered. If the reference has an
    // image or a disposal there, the two models contradict each other and the frame fails.
    if (control.Source == S::Black) {
        if (reference.Source == S::Empty) return {Judgement::Skip, Departure::UnmaskedCanvasBlack};
        return {Judgement::Unexplained, std::nullopt};
    }
    if (control.Source == S::Image) {
        // Equality covers the image number as well as the index, so the same index taken from
        // another image is not agreement.
        if (reference == control) return {Judgement::Opaque, std::nullopt};
        // With its disposal 3 taken as 0, image 1 stays on the control's canvas after frame 1,
        // while the reference goes back to the empty canvas. Only pixels of image 1 are excused,
        // and only where the reference shows no image at all.
        if (firstImageDisposal3 && control.ImageNumber == 1 && reference.Source != S::Image) {
            return {Judgement::Skip, Departure::FirstImageDisposal3};
        }
        return {Judgement::Unexplained, std::nullopt};
    }
    // The control shows the host's background here (never covered, or cleared by disposal 2).
    if (reference.Source == S::Image) return {Judgement::Unexplained, std::nullopt};
    // Before any disposal 2, ImageMagick's uncovered areas are still expected to be transparent
    // and are compared.
    if (kind == ReferenceKind::ImageMagick && afterDisposal2 && reference.Source == S::Empty) {
        return {Judgement::Skip, Departure::ImageMagickFillsAfterDisposal2};
    }
    // For Pillow one transparent case is left to compare: an area cleared by an image that had a
    // transparent index.
    if (kind == ReferenceKind::Pillow) {
        if (reference.Source == S::Empty) return {Judgement::Skip, Departure::ReferenceFillsUncovered};
        if (!reference.ClearedByTransparentImage) {
            return {Judgement::Skip, Departure::ReferenceFillsDisposed};
        }
    }
    // Neither model has an image here and no exception applied, so the reference must be
    // transparent and the control must show the host's background.
    return {Judgement::Transparent, std::nullopt};
}

// Holds the totals of one pass over the corpus at a fixed number of decoding threads; CheckFile
// adds to them file by file and Summary reads them at the end.
class CorpusComparison {
public:
    CorpusComparison(fs::path corpus, int32_t decodeWorkers)
        : Corpus_(std::move(corpus)), DecodeWorkers_(decodeWorkers) {}

    void CheckFile(const CorpusFile& file);
    std::string Summary() const { return Log_.Summary(FilesSeen_, FilesCompared_, PixelsCompared_); }

private:
    fs::path Corpus_;
    int32_t DecodeWorkers_;
    DepartureLog Log_;
    size_t FilesSeen_ = 0;
    size_t FilesCompared_ = 0;
    uint64_t PixelsCompared_ = 0;

    // Both models and both renderings describe the same frame: the models say what each pixel
    // should come from, and the captures on the two backgrounds say what the control showed.
    void CompareFrame(const std::string& file, const GifReading& reading, int32_t frameNumber,
                      const ProvenanceFrame& controlModel, const ProvenanceFrame& referenceModel,
                      const ReferenceFrame& reference, const RgbaImage& image, Greys greys,
                      const CapturedFrame& onA, const CapturedFrame& onB);
};

// Settles first the files that cannot be rendered, then checks sizes and display times, and only
// then compares pixels. A failing ASSERT leaves this method alone, so the caller's loop goes on
// with the next file.
void CorpusComparison::CheckFile(const CorpusFile& file) {
    const std::string& name = file.Name;
    SCOPED_TRACE(name);
    ++FilesSeen_;
    ASSERT_EQ(file.ReadOutcome, platform::FileReadOutcome::Read);
    const GifReading reading = ReadGifAsControl(file.Bytes);
    const int32_t imageCount = int32_t(reading.Images.size());
    // The expectations below rest on the tests' own reader, so it is checked against the manifest
    // first; a mismatch here points to the reader or the scan rather than to the control.
    EXPECT_EQ(imageCount, std::atoi(file.Manifest.at("frame_count").c_str())) << "the tests' reading disagrees with the corpus scan";
    const FileReferences refs = FindReferences(Corpus_.string(), name, reading);
    const bool framesExpected =
        refs.SuiteFrameCount > 0 || !refs.ImageMagick.empty() || !refs.Pillow.empty();
    // A suite that expects no frames is a reference too, although it has no picture to compare.
    const bool anyReference = framesExpected || refs.SuiteExpectsNothing;
    if (!anyReference) Log_.Note(Departure::NoReference, name);

    // Rendered before the cases are told apart, because a refusal is itself a result to check.
    const Rendering onA = Render(file.Bytes, kBackgroundA, DecodeWorkers_);
    // The steps after this need at least one image, CompareFrame's Images.front() among them. When
    // the suite also expects nothing, the refusal agrees with it and the file counts as compared.
    if (imageCount == 0) {
        EXPECT_EQ(onA.Outcome, RecordOutcome::NotLoaded) << "the control must accept no image";
        if (framesExpected) Log_.Note(Departure::ControlRejects, name);
        if (refs.SuiteExpectsNothing) ++FilesCompared_;
        return;
    }
    // Every case but Fits checks the predicted refusal, notes its rule and returns, so the code
    // after the switch can demand a complete recording.
    switch (SurfacesFit(reading)) {
        case Fit::Fits: break;
        case Fit::NoArea:
            EXPECT_EQ(onA.Outcome, RecordOutcome::NotLoaded) << "a surface of no area was made";
            Log_.Note(Departure::EmptyScreen, name);
            return;
        case Fit::SurfaceTooLarge:
            EXPECT_EQ(onA.Outcome, RecordOutcome::NotLoaded) << "surfaces beyond the limit were made";
            Log_.Note(Departure::SurfaceTooLarge, name);
            return;
        case Fit::HostBufferTooLarge:
            EXPECT_EQ(onA.Outcome, RecordOutcome::TooLarge);
            Log_.Note(Departure::HostBufferTooLarge, name);
            return;
    }
    ASSERT_EQ(onA.Outcome, RecordOutcome::Recorded) << to_string(onA.Outcome);
    // Frames are later indexed by image number, so a missing one must stop the file here.
    ASSERT_EQ(int32_t(onA.Frames.size()), imageCount);
    for (const CapturedFrame& frame : onA.Frames) {
        SCOPED_TRACE("frame " + std::to_string(frame.Frame));
        ASSERT_EQ(frame.WidthPx, reading.ScreenWidth);
        ASSERT_EQ(frame.HeightPx, reading.ScreenHeight);
        const int32_t delayMs = reading.Images[size_t(frame.Frame - 1)].DelayMs;
        // A single image is never replaced by another and reports 0. Otherwise short delays are
        // raised to the minimum: 20 ms becomes 50, 100 ms stays 100.
        const uint32_t wantMs = imageCount == 1 ? 0 : uint32_t(std::max(delayMs, kMinFrameDelayMs));
        EXPECT_EQ(frame.DisplayMs, wantMs);
    }
    // Without a reference the second rendering would have nothing to be judged against.
    if (!anyReference) return;

    const Rendering onB = Render(file.Bytes, kBackgroundB, DecodeWorkers_);
    ASSERT_EQ(onB.Outcome, RecordOutcome::Recorded);
    ASSERT_EQ(onB.Frames.size(), onA.Frames.size());

    if (refs.SuiteExpectsNothing) Log_.Note(Departure::SuiteExpectsNothing, name);
    if (refs.SuiteMergesImages) Log_.Note(Departure::SuiteMergesImages, name);
    const Greys greys = GreyPalettes(reading);
    // A null entry takes Pillow out of the order below; the selection loop skips it.
    const auto* pillow = greys != Greys::Other ? &refs.Pillow : nullptr;
    const bool pillowFirst = greys == Greys::Identity;
    // The suite comes first. For identity greys Pillow goes ahead of ImageMagick, because
    // CompareFrame has to leave out ImageMagick's intermediate greys and would compare fewer
    // pixels.
    const std::map<int32_t, ReferenceFrame>* order[] = {
        &refs.Suite, pillowFirst ? pillow : &refs.ImageMagick, pillowFirst ? &refs.ImageMagick : pillow};
    // This catches tools that show more frames than the file has images; the loop below notes the
    // images that lack a reference.
    if (std::max(refs.ImageMagick.size(), refs.Pillow.size()) > size_t(imageCount)) {
        Log_.Note(Departure::ReferenceFrameCount, name);
    }

    const std::vector<ProvenanceFrame> controlModel = ControlFrames(reading);
    // Keyed by canvas size, since the references chosen for one file may differ in size. All
    // frames for a size are composed once and then reused.
    std::map<std::pair<int32_t, int32_t>, std::vector<ProvenanceFrame>> referenceModels;
    bool compared = false;
    for (int32_t number = 1; number <= imageCount; ++number) {
        const ReferenceFrame* reference = nullptr;
        for (const auto* frames : order) {
            // The first source in the order that has this frame wins, so a frame is compared with
            // one reference at most.
            if (!reference && frames && frames->count(number)) reference = &frames->at(number);
        }
        if (!reference) {
            // If Pillow has the frame and yet nothing was chosen, Pillow was set aside for its
            // greys; otherwise no source covers this frame.
            Log_.Note(refs.Pillow.count(number) ? Departure::PillowGreyPalette
                                                : Departure::ReferenceFrameCount,
                      name);
            continue;
        }
        const std::optional<RgbaImage> image = LoadReference(*reference);
        ASSERT_TRUE(image) << "cannot read " << reference->Path;
        auto& model = referenceModels[{image->Width, image->Height}];
        // There is at least one image by now, so a composed model is never empty and an empty one
        // means a size not seen before.
        if (model.empty()) model = ReferenceFrames(reading, image->Width, image->Height);
        CompareFrame(name, reading, number, controlModel[size_t(number - 1)],
                     model[size_t(number - 1)], *reference, *image, greys,
                     onA.Frames[size_t(number - 1)], onB.Frames[size_t(number - 1)]);
        compared = true;
    }
    if (compared) ++FilesCompared_;
}

void CorpusComparison::CompareFrame(const std::string& file, const GifReading& reading,
                                    int32_t frameNumber, const ProvenanceFrame& controlModel,
                                    const ProvenanceFrame& referenceModel,
                                    const ReferenceFrame& reference, const RgbaImage& image,
                                    Greys greys, const CapturedFrame& onA,
                                    const CapturedFrame& onB) {
    // Both notes can apply to one frame: a 100x50 reference against an 80x60 screen is wider but
    // lower, and the common region is 80x50.
    if (image.Width < reading.ScreenWidth || image.Height < reading.ScreenHeight) {
        Log_.Note(Departure::ImagesBeyondReferenceCanvas, file);
    }
    if (image.Width > reading.ScreenWidth || image.Height > reading.ScreenHeight) {
        Log_.Note(Departure::ScreenSmallerThanReferenceCanvas, file);
    }
    // Reads the disposal as written in the file, because the one the control composes with already
    // has 3 replaced by 0 for the first image.
    const bool firstImageDisposal3 = reading.Images.front().WrittenDisposal == 3;
    // The range stops before the current image, whose disposal takes effect only after its frame
    // is shown. For frame 1 it is empty and the result is false.
    const bool afterDisposal2 =
        std::any_of(reading.Images.begin(), reading.Images.begin() + (frameNumber - 1),
                    [](const ReadImage& earlier) { return earlier.WrittenDisposal == 2; });
    const int32_t width = std::min(image.Width, reading.ScreenWidth);
    const int32_t height = std::min(image.Height, reading.ScreenHeight);
    const Rgb backgroundA = RgbOf(kBackgroundA);
    const Rgb backgroundB = RgbOf(kBackgroundB);
    uint64_t compared = 0;
    uint64_t differing = 0;
    std::string firstDifference;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const PixelRule rule = JudgePixel(controlModel.At(x, y), referenceModel.At(x, y),
                                              reference.Kind, firstImageDisposal3, afterDisposal2);
            // Noted before the skip, so that a pixel left out still shows up in the summary under
            // its rule.
            if (rule.Why) Log_.Note(*rule.Why, file);
            if (rule.How == Judgement::Skip) continue;
            // An Opaque verdict means the source is an image pixel with an index inside its table,
            // so both lookups below are valid. All entries are grey here, so the lowest byte gives
            // the level; 0 and 255 are still compared.
            if (rule.How == Judgement::Opaque && reference.Kind == ReferenceKind::ImageMagick &&
                greys != Greys::None) {
                const Provenance& source = controlModel.At(x, y);
                const ReadImage& from = reading.Images[size_t(source.ImageNumber - 1)];
                const uint32_t level = reading.Tables[from.Table].Rgb[source.Index] & 0xFF;
                if (level != 0 && level != 0xFF) {
                    Log_.Note(Departure::ImageMagickGreyLevels, file);
                    continue;
                }
            }
            // The reference has 4 bytes a pixel and its own full width as the stride, not the
            // width of the common region.
            const uint8_t* want = &image.Rgba[(size_t(y) * size_t(image.Width) + size_t(x)) * 4];
            const Rgb haveA = PixelOf(onA, x, y);
            const Rgb haveB = PixelOf(onB, x, y);
            // Stays false for Unexplained, so a disagreement between the models fails whatever the
            // colours are.
            bool same = false;
            if (rule.How == Judgement::Opaque) {
                const Rgb wantRgb{want[0], want[1], want[2]};
                // The colour must match on both backgrounds: a see-through pixel could equal the
                // wanted colour on one of them by chance, but not on both.
                same = want[3] == 255 && haveA == wantRgb && haveB == wantRgb;
            } else if (rule.How == Judgement::Transparent) {
                // Only the reference's alpha counts here; the colour stored under a fully
                // transparent pixel is ignored.
                same = want[3] == 0 && haveA == backgroundA && haveB == backgroundB;
            }
            ++compared;
            if (same) continue;
            // The increment happens after the test, so only the first difference is described and
            // the message stays short however many pixels differ.
            if (differing++ == 0) {
                char alpha[8];
                std::snprintf(alpha, sizeof alpha, "%02X", want[3]);
                firstDifference = "first at (" + std::to_string(x) + ", " + std::to_string(y) +
                                  "): have " + Hex(haveA) + " / " + Hex(haveB) + ", want " +
                                  Hex(Rgb{want[0], want[1], want[2]}) + " alpha " + alpha +
                                  (rule.How == Judgement::Unexplained
                                       ? " (the two rule models disagree here)"
                                       : rule.How == Judgement::Opaque ? " (opaque)"
                                                                        : " (host background)");
            }
        }
    }
    // Adds only the pixels that matched, which is what the summary reports as compared exactly.
    PixelsCompared_ += compared - differing;
    // One expectation for the whole frame, after the loops, gives a single failure with totals
    // instead of one for each pixel.
    EXPECT_EQ(differing, 0u) << "frame " << frameNumber << " vs " << to_string(reference.Kind)
                             << " " << reference.Path << ": " << differing << " of " << compared
                             << " compared pixels differ; " << firstDifference;
}

TEST(CorpusConformance, FramesMatchTheReferencesWhereTheRulesCoincide) {
    const fs::path& corpus = CorpusDir();
    // Without the manifest the test is reported as skipped, not as passed or failed.
    if (!fs::exists(corpus / "MANIFEST.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
    // The host's thread alone, and threads decoding frames 2..N: the same pixels either way.
    for (const int32_t workers : {1, 4}) {
        SCOPED_TRACE("decoding threads: " + std::to_string(workers));
        // A new object for each thread count keeps the totals of the two passes apart.
        CorpusComparison comparison(corpus, workers);
        for (const CorpusFile& file : CorpusFiles()) comparison.CheckFile(file);
        // Printed on success too, so the number of pixels left out by each rule's files can be
        // followed even when nothing fails.
        std::printf("decoding threads %d: %s", workers, comparison.Summary().c_str());
    }
}

}  // namespace
}  // namespace quillmere::testing
