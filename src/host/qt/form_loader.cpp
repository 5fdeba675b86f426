// SPDX-License-Identifier: MIT
// Turns saved elements into the form's widgets, containers and placed controls.
#include "host/qt/form_loader.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::host::qt {
namespace {

// Checks a saved form against fixed limits, then builds its Form in one pass over the elements,
// taken by number. Two tables indexed by element number, one of widgets and one of containers,
// tell each element where it goes, so a container must come before what it holds. What gets built
// is registered with the form under its name and index. A failure returns a null window with a
// reason, and the unique_ptr destroys whatever was built so far. The byte-span overload parses the
// data first and then takes the same path.
int TwipsToPx(int32_t twips) { return static_cast<int>(std::lround(double(twips) / kTwipsPerPixel)); }

std::string KindName(ElementKind kind) {
    switch (kind) {
        case ElementKind::Form: return "form";
        case ElementKind::Frame: return "frame";
        case ElementKind::PictureBox: return "picture box";
        case ElementKind::CommandButton: return "button";
        case ElementKind::CheckBox: return "check box";
        case ElementKind::Label: return "label";
        case ElementKind::ImageBox: return "image box";
        case ElementKind::Control: return "control";
    }
    // Reached when no case matches, so that an error message still has a noun to use.
    return "element";
}

// Why the saved form is beyond what a form may hold; nullopt when it is within every limit.
std::optional<std::string> OverLimits(const SavedForm& saved) {
    // Checked first, so the count is bounded before the depth table is allocated from it. Exactly
    // kMaxFormElements passes.
    if (saved.Elements.size() > kMaxFormElements) {
        return "the form has " + std::to_string(saved.Elements.size()) + " elements, more than the " +
               std::to_string(kMaxFormElements) + " a form may hold";
    }
    std::vector<int> depth(saved.Elements.size(), 0);
    for (size_t number = 0; number < saved.Elements.size(); ++number) {
        const SavedElement& e = saved.Elements[number];
        // Sizes are compared after rounding to pixels. A negative size passes here and becomes 0
        // in RectPx.
        const int widthPx = TwipsToPx(e.WidthTwips), heightPx = TwipsToPx(e.HeightTwips);
        if (widthPx > kMaxElementSidePx || heightPx > kMaxElementSidePx) {
            return "the " + KindName(e.Kind) + " " + e.Name + " is " + std::to_string(widthPx) + " x " +
                   std::to_string(heightPx) + " pixels, more than the " + std::to_string(kMaxElementSidePx) +
                   " a side an element may have";
        }
        if (number == 0 || e.Container >= number) continue;  // the loader names a bad container
        // An element starts from its container's depth, which is known because the container has a
        // lower number. A frame on the form is at 1, a picture box inside it at 2, and a button in
        // that box stays at 2.
        depth[number] = depth[e.Container] + (HoldsElements(e.Kind) ? 1 : 0);
        // An element that adds no level only repeats a depth that already passed, so the one named
        // here is the container that went too deep.
        if (depth[number] > kMaxNestingDepth) {
            return "the " + KindName(e.Kind) + " " + e.Name + " lies " + std::to_string(depth[number]) +
                   " containers deep, more than the " + std::to_string(kMaxNestingDepth) +
                   " frames and picture boxes may nest";
        }
    }
    return std::nullopt;
}

// Each value is rounded on its own, so edges can differ by a pixel from a rounded sum: left 100
// and width 100 twips give 7 + 7 = 14, while 200 twips alone round to 13. Negative sizes become 0;
// negative positions are kept.
QRect RectPx(const SavedElement& e) {
    return QRect(TwipsToPx(e.LeftTwips), TwipsToPx(e.TopTwips), std::max(TwipsToPx(e.WidthTwips), 0),
                 std::max(TwipsToPx(e.HeightTwips), 0));
}

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives a null image both for no bytes and for bytes Qt cannot decode, so a bad picture leaves the
// element without one and does not fail the load.
QImage ImageOf(const ByteArray& bytes) {
    if (bytes.empty()) return QImage();
    return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
}

// Every mode other than pixels counts as twips.
ContainerUnit UnitOf(int16_t scaleMode) {
    return scaleMode == kScaleModePixels ? ContainerUnit::Pixels : ContainerUnit::Twips;
}

// A widget element: where it goes, its text, tool tip and states.
void Place(QWidget& widget, const SavedElement& e) {
    widget.setGeometry(RectPx(e));
    if (!e.ToolTip.empty()) widget.setToolTip(Utf8(e.ToolTip));
    widget.setEnabled(e.Enabled);
    // A child set visible appears only once its parents are shown, so this does not bring the form
    // up early.
    widget.setVisible(e.Visible);
}

}  // namespace

FormLoadResult LoadForm(const SavedForm& saved, QtTimerLoop& loop, const ControlClasses& classes,
                        QWidget* parent) {
    auto fail = [](std::string why) { return FormLoadResult{nullptr, std::move(why)}; };
    if (saved.Elements.empty() || saved.Elements[0].Kind != ElementKind::Form) return fail("no form");
    // Done before any widget exists, so a form over the limits costs nothing to refuse.
    if (std::optional<std::string> over = OverLimits(saved)) return fail(std::move(*over));

    const SavedElement& formElement = saved.Elements[0];
    auto form = std::make_unique<Form>(loop, parent);
    form->setObjectName(Utf8(formElement.Name));
    form->SetCaption(formElement.Caption);
    form->SetScaleMode(formElement.ScaleMode);
    // Without a saved colour the container goes on painting the widget's palette background.
    if (formElement.BackColor) form->Container().SetBackColor(formElement.BackColor);
    form->Container().SetPicture(ImageOf(formElement.Picture));
    form->resize(RectPx(formElement).size());
    form->SetStartUpPosition(formElement.StartUpPosition, RectPx(formElement).topLeft());
    form->SetSavedWindowState(formElement.WindowState);

    // Per element number: the widget children go into and the container controls go into.
    std::vector<QWidget*> widgets(saved.Elements.size(), nullptr);
    // An entry stays null for an element that cannot hold others, which is how a button named as a
    // container is caught.
    std::vector<QtContainer*> containers(saved.Elements.size(), nullptr);
    widgets[0] = form.get();
    containers[0] = &form->Container();

    for (size_t number = 1; number < saved.Elements.size(); ++number) {
        const SavedElement& e = saved.Elements[number];
        // The first test keeps the index below the current number, so it is in range and its entry
        // is already filled; an element naming itself fails here too.
        if (e.Container >= number || !containers[e.Container]) return fail("bad container of " + e.Name);
        QWidget* parentWidget = widgets[e.Container];
        QtContainer& container = *containers[e.Container];
        // A frame or a picture box: the widget and the container of the elements it holds.
        const auto holder = [&](auto& widget) {
            if (e.BackColor) widget.Container().SetBackColor(e.BackColor);
            Place(widget, e);
            // The tables keep plain pointers. They stay good because the widget is a heap object
            // owned by its Qt parent.
            widgets[number] = &widget;
            containers[number] = &widget.Container();
            form->Register(e.Name, e.Index, &widget);
        };
        switch (e.Kind) {
            case ElementKind::Form:
                return fail("a second form: " + e.Name);
            case ElementKind::Frame: {
                auto* frame = new Frame(loop, parentWidget);
                // Passed with its "&" marks, which a group box title interprets itself.
                frame->setTitle(Utf8(e.Caption));
                holder(*frame);
                break;
            }
            case ElementKind::PictureBox: {
                auto* box = new PictureBox(loop, parentWidget);
                // Replaces the twips unit the box was constructed with, before any element is
                // placed in it.
                box->Container().SetUnit(UnitOf(e.ScaleMode));
                box->Container().SetPicture(ImageOf(e.Picture));
                holder(*box);
                break;
            }
            case ElementKind::CommandButton: {
                // Qt reads "&" on buttons and check boxes as the host does.
                auto* button = new QPushButton(Utf8(e.Caption), parentWidget);
                Place(*button, e);
                form->Register(e.Name, e.Index, button);
                break;
            }
            case ElementKind::CheckBox: {
                auto* box = new QCheckBox(Utf8(e.Caption), parentWidget);
                if (e.BackColor) SetBackColor(*box, *e.BackColor);
                // Only a saved value of 1 checks the box.
                box->setChecked(e.Value == 1);
                Place(*box, e);
                form->Register(e.Name, e.Index, box);
                break;
            }
            case ElementKind::Label: {
                // A label without a buddy would show "&" as it is, so the marks are resolved
                // first: "Save && &Exit" becomes "Save & Exit".
                auto* label = new QLabel(CaptionText(e.Caption), parentWidget);
                SetLabelStyle(*label, e.Alignment, e.BackStyle);
                // SetBackColor also turns on background filling, which would undo the transparent
                // style just set, so it is kept to opaque labels.
                if (e.BackColor && e.BackStyle == kBackStyleOpaque) SetBackColor(*label, *e.BackColor);
                Place(*label, e);
                form->Register(e.Name, e.Index, label);
                break;
            }
            case ElementKind::ImageBox: {
                // Not a widget but a layer the container owns and paints, so it lies beneath any
                // child widgets.
                ImageBox& image = container.AddImageBox(RectPx(e));
                image.SetStretch(e.Stretch);
                image.SetPicture(ImageOf(e.Picture));
                image.SetVisible(e.Visible);
                form->Register(e.Name, e.Index, &image);
                break;
            }
            case ElementKind::Control: {
                const auto make = classes.find(e.ClassName);
                if (make == classes.end()) return fail("no control class " + e.ClassName);
                // This bag is local to the case; the pointer given to Place is good only until the
                // case ends.
                std::optional<PropertyBag> settings = SettingsOf(e);
                if (!settings) return fail("unreadable settings of " + e.Name);
                QtSite& site = container.Place(make->second, RectPx(e), &*settings);
                site.ToolTip = Utf8(e.ToolTip);
                if (!e.Enabled) site.SetEnabled(false);
                if (!e.Visible) site.SetVisible(false);
                form->Register(e.Name, e.Index, &site);
                break;
            }
        }
    }
    return FormLoadResult{std::move(form), {}};
}

FormLoadResult LoadForm(std::span<const uint8_t> data, QtTimerLoop& loop, const ControlClasses& classes,
                        QWidget* parent) {
    SavedFormReadResult read = ReadSavedForm(data);
    if (!read.Form) return FormLoadResult{nullptr, std::string(to_string(read.Error))};
    return LoadForm(*read.Form, loop, classes, parent);
}

}  // namespace quillmere::host::qt
