// SPDX-License-Identifier: MIT
// Loads a tool's GIF into a control of its own.
#include "cli/gif_load.h"


namespace quillmere::tools {

GifLoad::GifLoad(std::span<const uint8_t> bytes, const host::headless::RenderSettings& settings)
    : Animation_(bytes, settings) {}

std::string GifLoad::Refusal() const { return RefusalOf(Control().LastLoadResult()); }

std::optional<std::string> GifLoad::CutShortWarning(const std::string& name) const {
    if (!Loaded() || !Control().Movie().EndsBeforeTrailer()) return std::nullopt;
    return tools::CutShortWarning(name, Control().FrameCount());
}

}  // namespace quillmere::tools
