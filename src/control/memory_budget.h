// SPDX-License-Identifier: MIT
// The memory budget of a control: the most that one load may hold at once.
#pragma once

#include <cstdint>

namespace quillmere::control {

constexpr uint64_t kMebibyte = uint64_t{1} << 20;
// Room for a 1080p animation of 100 frames (about 205 MiB) with a wide margin.
constexpr uint64_t kDefaultMemoryBudgetBytes = 512 * kMebibyte;

}  // namespace quillmere::control
