// SPDX-License-Identifier: MIT
// Reads frame selections and resolves them against a file's frames.
#include "cli/frame_selection.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace quillmere::tools {
namespace {

// "7" or "-2", no sign but the minus, no spaces, at most 65535 either way.
std::optional<FrameIndex> ReadIndex(std::string_view text) {
    const bool fromEnd = text.starts_with('-');
    if (fromEnd) text.remove_prefix(1);
    // from_chars reads a minus of its own, so without this test "--2" would pass as a negated -2.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text such as "7x". Zero is refused because FrameIndex::In
    // returns 0 for a frame that does not exist.
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 65535) {
        return std::nullopt;
    }
    return FrameIndex{fromEnd ? -value : value};
}

// An item: an index, then optionally "-" and an optional second index. The first index's own
// minus is not the range's dash.
std::optional<FrameItem> ReadItem(std::string_view text) {
    // In "-3--1" the search starts at 1 and finds the dash at 2, leaving "-3" and "-1" as the two
    // ends.
    const size_t dash = text.find('-', text.starts_with('-') ? 1 : 0);
    if (dash == std::string_view::npos) {
        const auto frame = ReadIndex(text);
        if (!frame) return std::nullopt;
        return FrameItem{*frame, std::nullopt, false};
    }
    const auto from = ReadIndex(text.substr(0, dash));
    if (!from) return std::nullopt;
    const std::string_view rest = text.substr(dash + 1);
    if (rest.empty()) return FrameItem{*from, std::nullopt, true};
    const auto to = ReadIndex(rest);
    if (!to) return std::nullopt;
    return FrameItem{*from, *to, true};
}

}  // namespace

int32_t FrameIndex::In(int32_t total) const {
    // With 5 frames, -1 gives 5 and -5 gives 1; -6 gives 0, which is out of range.
    const int32_t frame = Value > 0 ? Value : total + 1 + Value;
    return frame >= 1 && frame <= total ? frame : 0;
}

std::optional<FrameSelection> FrameSelection::Parse(std::string_view text) {
    FrameSelection selection;
    for (;;) {
        const size_t comma = text.find(',');
        // An empty item fails in ReadItem, so "", "1,,2" and "1," are all refused.
        const auto item = ReadItem(text.substr(0, comma));
        if (!item) return std::nullopt;
        selection.Items_.push_back(*item);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return selection;
}

std::optional<FrameSelection> FrameSelection::ParseOne(std::string_view text) {
    const auto frame = ReadIndex(text);
    if (!frame) return std::nullopt;
    FrameSelection selection;
    selection.Items_.push_back(FrameItem{*frame, std::nullopt, false});
    return selection;
}

std::variant<std::vector<int32_t>, std::string> FrameSelection::In(int32_t total) const {
    std::vector<int32_t> frames;
    std::unordered_set<int32_t> seen;
    const auto add = [&](int32_t frame) {
        // The set only answers whether a frame was seen; the vector keeps the order, so "3,1-4"
        // gives 3, 1, 2, 4.
        if (seen.insert(frame).second) frames.push_back(frame);
    };
    for (const FrameItem& item : Items_) {
        const int32_t from = item.From.In(total);
        const int32_t to = item.Range ? (item.To ? item.To->In(total) : total) : from;
        // Both ends are checked before the walk, and the message shows the index as written, -9
        // for example. An open range has no second index, so From stands in for it.
        for (const auto& [index, frame] :
             {std::pair{item.From, from}, std::pair{item.To.value_or(item.From), to}}) {
            if (frame == 0) {
                return "no frame " + std::to_string(index.Value) + " (it has " + std::to_string(total) + ")";
            }
        }
        const int32_t step = to >= from ? 1 : -1;
        // The walk stops only on meeting to, so it relies on both ends being real frames. Testing
        // after add includes the last frame and lets a single frame, where from equals to, run
        // once.
        for (int32_t frame = from;; frame += step) {
            add(frame);
            if (frame == to) break;
        }
    }
    return frames;
}

}  // namespace quillmere::tools
