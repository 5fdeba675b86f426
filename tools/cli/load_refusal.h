// SPDX-License-Identifier: MIT
// Why the control does not show a file, in the words every tool uses.
#pragma once

#include <string>

#include "movie/load_result.h"

namespace quillmere::tools {

// E.g. "not a GIF the control shows (no GIF signature)".
std::string RefusalOf(movie::LoadResult result);

// What the user is told of a file that loaded although its bytes end before its trailer:
// "NAME: warning: cut short ...: 7 frames read".
std::string CutShortWarning(const std::string& name, int32_t frameCount);

}  // namespace quillmere::tools
