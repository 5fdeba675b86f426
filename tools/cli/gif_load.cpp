// Loads a tool's GIF into a control of its own.
#include "cli/gif_load.h"

#include "control/load_result.h"

namespace quillmere::tools {

GifLoad::GifLoad(std::span<const uint8_t> bytes, std::optional<uint64_t> budgetBytes)
    : Container_(Loop_, 1, 1), Control_(Container_.Place<ucAniGIF>(0, 0, 1, 1)) {
    if (budgetBytes) Control_.SetMemoryBudget(*budgetBytes);
    Control_.SetStretch(0);  // clip: the load leaves the 1x1 control as it is
    Control_.SetDelayAnimation(1);
    Control_.SetMirrored(0);
    Loaded_ = bool(Control_.LoadAnimatedGIF_Array(bytes));
}

std::string GifLoad::Refusal() const {
    return "not a GIF the control shows (" + std::string(control::to_string(Control_.LastLoadResult())) + ")";
}

}  // namespace quillmere::tools
