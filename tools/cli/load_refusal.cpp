// SPDX-License-Identifier: MIT
// The words of a refused load.
#include "cli/load_refusal.h"

namespace quillmere::tools {

std::string RefusalOf(movie::LoadResult result) {
    return "not a GIF the control shows (" + std::string(movie::to_string(result)) + ")";
}

std::string CutShortWarning(const std::string& name, int32_t frameCount) {
    return name + ": warning: cut short (the file ends before its trailer): " + std::to_string(frameCount) +
           (frameCount == 1 ? " frame" : " frames") + " read";
}

}  // namespace quillmere::tools
