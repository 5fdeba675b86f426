// SPDX-License-Identifier: MIT
// A plain transcription of the encoder's 5003-slot hashed string table, slot by slot: the oracle
// that the encoder's own dictionary must match code for code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillmere::testing {

struct HashedTableResult {
    std::vector<uint8_t> Data;         // the packed codes, least-significant bit first, no blocks
    size_t KeyZeroOverwrites = 0;      // times a probe stopped at a stored key 0 and took its slot
};

HashedTableResult EncodeWithHashedTable(std::span<const uint8_t> pixels, uint8_t minCodeSize);

}  // namespace quillmere::testing
