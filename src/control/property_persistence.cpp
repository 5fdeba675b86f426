// SPDX-License-Identifier: MIT
// Saves the control's settings, GIF bytes included, in the host's property bag and reads them back
// when a saved form is opened.
#include "control/property_defaults.h"
#include "control/ucAniGIF.h"

namespace quillmere {
namespace {

using control::kDefaultDelayAnimation;
using control::kDefaultMinFrameDelay;
using control::kDefaultStretch;

// Takes a value the bag could convert. One it could not leaves the setting as it was, as if the
// key were absent: the bag has recorded the refusal for its host, and the rest of the settings
// and the load still go on, so that one bad value never leaves the control half read.
template <class T, class Field>
void Take(const std::optional<T>& value, Field& field) {
    if (value) field = *value;
}

}  // namespace

void ucAniGIF::WriteProperties(host::PropertyBag& bag) {
    // The bytes are always written (an empty array when nothing is loaded): no default is given.
    bag.WriteProperty("GIF", host::ByteArray(Engine.GifBytes()), std::monostate{});
    bag.WriteProperty("Delay", Engine.MinFrameDelay(), kDefaultMinFrameDelay);
    bag.WriteProperty("Stretch", Rec.Stretch, kDefaultStretch);
    bag.WriteProperty("Loops", Engine.Loops(), int32_t{0});
    bag.WriteProperty("DelayLoad", Rec.DelayAnimation, kDefaultDelayAnimation);
    bag.WriteProperty("Mirror", Mirrored(), int32_t{0});
    bag.WriteProperty("MouseIcon", Host.MouseIcon(), PictureRef{});
    bag.WriteProperty("MousePointer", Host.MousePointer(), int16_t{0});
    bag.WriteProperty("Enabled", Bool16::From(Host.Enabled()), host::kTrue16);
    bag.WriteProperty("OffsetX", Rec.OffsetX, int32_t{0});
    bag.WriteProperty("OffsetY", Rec.OffsetY, int32_t{0});
    bag.WriteProperty("BkgFill", Rec.SolidBkgColor.Value, int32_t{0});
    bag.WriteProperty("BkgUsed", Rec.SolidBkgColorUsed, host::kFalse16);
    bag.WriteProperty("StepDelay", Engine.SteppedDelay(), int32_t{0});
}

// Values go straight into their fields, without the setters' clamping or notifications, and all
// of them are in place before the GIF is built; "Loops" comes last because the load replaces the
// loop count with the file's own.
void ucAniGIF::ReadProperties(host::PropertyBag& bag) {
    Engine.StopFrameWork();
    Take(bag.ReadBytes("GIF", Engine.GifBytes()), Engine.GifBytes());
    if (const auto delay = bag.ReadInt16("Delay", Engine.MinFrameDelay())) Engine.SetMinFrameDelay(*delay);
    Take(bag.ReadInt32("Stretch", kDefaultStretch), Rec.Stretch);
    Take(bag.ReadInt32("DelayLoad", kDefaultDelayAnimation), Rec.DelayAnimation);
    if (Rec.DelayAnimation == -1) Rec.DelayAnimation = kDefaultDelayAnimation;
    Take(bag.ReadInt32("Mirror", 0), Rec.Mirrored);
    if (const auto enabled = bag.ReadBool16("Enabled", host::kTrue16)) Host.SetEnabled(bool(*enabled));
    if (const auto icon = bag.ReadPicture("MouseIcon", PictureRef{})) Host.SetMouseIcon(*icon);
    if (const auto pointer = bag.ReadInt16("MousePointer", 0)) Host.SetMousePointer(*pointer);
    Take(bag.ReadInt32("BkgFill", 0), Rec.SolidBkgColor.Value);
    Take(bag.ReadBool16("BkgUsed", host::kFalse16), Rec.SolidBkgColorUsed);
    if (const auto step = bag.ReadInt32("StepDelay", 0)) Engine.SetSteppedDelay(*step);
    Take(bag.ReadInt32("OffsetX", 0), Rec.OffsetX);
    Take(bag.ReadInt32("OffsetY", 0), Rec.OffsetY);

    if (LoadGIF() == 0 || Terminated) return;
    if (const auto loops = bag.ReadInt32("Loops", Engine.Loops())) Engine.SetLoops(*loops);
    Engine.RestartLoops();
}

}  // namespace quillmere
