// SPDX-License-Identifier: MIT
// The --max-memory MIB option the tools share: the memory budget in mebibytes.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/command_line.h"
#include "control/memory_budget.h"

namespace quillmere::tools {

constexpr OptionSpec kMaxMemoryOption{"--max-memory", "MIB", "the memory budget in mebibytes (default 512)"};
static_assert(control::kDefaultMemoryBudgetBytes == 512 * control::kMebibyte, "the help states the default");
// A mebibyte count whose byte count still fits 64 bits comfortably.
constexpr uint64_t kMaxMemoryMebibytes = uint64_t{1} << 40;

// "MIB", a whole number of mebibytes, as bytes; nothing for anything else.
inline std::optional<uint64_t> ParseMemoryBudget(std::string_view text) {
    uint64_t mebibytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mebibytes);
    if (error != std::errc{} || end != text.data() + text.size() || mebibytes > kMaxMemoryMebibytes) {
        return std::nullopt;
    }
    return mebibytes * control::kMebibyte;
}

}  // namespace quillmere::tools
