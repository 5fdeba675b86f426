// SPDX-License-Identifier: MIT
// The one load every tool makes, so that every tool gives a file the same verdict under the same
// budget: the control alone on a headless form in run mode, loaded once with the settings it is
// shown with and every frame built, the clock never moved. A tool that shows the file goes on
// with that same control.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "cli/load_refusal.h"
#include "control/ucAniGIF.h"
#include "host/headless/loaded_animation.h"

namespace quillmere::tools {

class GifLoad {
public:
    GifLoad(std::span<const uint8_t> bytes, const host::headless::RenderSettings& settings);

    bool Loaded() const { return Animation_.Loaded(); }
    const ucAniGIF& Control() const { return Animation_.Gif(); }
    // The loaded animation, to be shown and recorded.
    host::headless::LoadedAnimation<ucAniGIF>& Animation() { return Animation_; }
    // Why the control does not show the file, e.g. "not a GIF the control shows (no GIF
    // signature)"; the same words in every tool.
    std::string Refusal() const;
    // For a file that loaded although its bytes end before its trailer, what the user is told:
    // "NAME: warning: cut short ...: 7 frames read"; nothing for a whole file.
    std::optional<std::string> CutShortWarning(const std::string& name) const;

private:
    host::headless::LoadedAnimation<ucAniGIF> Animation_;
};

}  // namespace quillmere::tools
