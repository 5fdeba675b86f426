// Loads a tool's GIF into a control of its own.
#include "cli/gif_load.h"

#include "control/load_result.h"

namespace quillmere::tools {

GifLoad::GifLoad(std::span<const uint8_t> bytes, const host::headless::RenderSettings& settings)
    : Animation_(bytes, settings) {}

std::string GifLoad::Refusal() const {
    const std::string_view reason = control::to_string(Control().LastLoadResult());
    return "not a GIF the control shows (" + std::string(reason) + ")";
}

std::optional<std::string> GifLoad::CutShortWarning(const std::string& name) const {
    if (!Loaded() || !Control().Record().EndsBeforeTrailer) return std::nullopt;
    const int32_t frames = Control().FrameCount();
    return name + ": warning: cut short (the file ends before its trailer): " + std::to_string(frames) +
           (frames == 1 ? " frame" : " frames") + " read";
}

}  // namespace quillmere::tools
