// The one load every tool makes, so that every tool gives a file the same verdict under the same
// budget: the control placed in a headless container in run mode, frame 1 built and the clock
// never moved, so that the frame records are those of the parse.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "control/ucAniGIF.h"
#include "host/headless/headless_host.h"

namespace quillmere::tools {

class GifLoad {
public:
    // budgetBytes absent: the control's default budget.
    GifLoad(std::span<const uint8_t> bytes, std::optional<uint64_t> budgetBytes);
    GifLoad(const GifLoad&) = delete;
    GifLoad& operator=(const GifLoad&) = delete;

    bool Loaded() const { return Loaded_; }
    const ucAniGIF& Control() const { return Control_; }
    // Why the control does not show the file, e.g. "not a GIF the control shows (no GIF
    // signature)"; the same words in every tool.
    std::string Refusal() const;

private:
    host::headless::VirtualClockLoop Loop_;
    host::headless::HeadlessContainer Container_;
    ucAniGIF& Control_;
    bool Loaded_ = false;
};

}  // namespace quillmere::tools
