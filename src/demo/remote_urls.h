// SPDX-License-Identifier: MIT
// The two URLs of the main window: the GIF that Command2 loads and the one its tool tip names.
#pragma once

#include <string>

namespace quillmere::demo {

// Public test images of an open-source repository, two files in one folder of one server.
inline constexpr const char* kDefaultLoadUrl =
    "https://raw.githubusercontent.com/google/wuffs/main/test/data/muybridge.gif";
inline constexpr const char* kDefaultToolTipUrl =
    "https://raw.githubusercontent.com/google/wuffs/main/test/data/animated-red-blue.gif";

struct RemoteUrls {
    std::string Load = kDefaultLoadUrl;
    std::string ToolTip = kDefaultToolTipUrl;
};

}  // namespace quillmere::demo
