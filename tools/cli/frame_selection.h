// SPDX-License-Identifier: MIT
// Frame selections on the command line: "1-3,7", "-1" for the last frame, "2-" to the end,
// "-3--1" for the last three, "5-2" backward. Frames count from 1, as the control counts them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmere::tools {

// A frame as written: n >= 1 counts from the first frame, -n from the last (-1 the last).
struct FrameIndex {
    int32_t Value = 0;
    // The 1-based frame it names in a file of total frames; 0 when there is no such frame.
    int32_t In(int32_t total) const;
};

// One item of a selection: a frame, or a range From..To (To absent: to the last frame).
struct FrameItem {
    FrameIndex From;
    std::optional<FrameIndex> To;
    bool Range = false;
};

class FrameSelection {
public:
    // The selection as given, or nothing when it is not one.
    static std::optional<FrameSelection> Parse(std::string_view text);
    // One frame alone, "7" or "-2" (no list, no range), or nothing.
    static std::optional<FrameSelection> ParseOne(std::string_view text);

    // The frames selected in a file of total frames, in the order given, each once (a frame named
    // again keeps its first place); or what is wrong: "no frame 9 (it has 5)".
    std::variant<std::vector<int32_t>, std::string> In(int32_t total) const;

private:
    std::vector<FrameItem> Items_;
};

}  // namespace quillmere::tools
