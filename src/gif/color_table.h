// SPDX-License-Identifier: MIT
// Reading a GIF colour table: RGB triples in the file, colour-table entries (blue in the low
// byte) out.
#pragma once

#include <cstdint>
#include <span>

#include "bytes/byte_reader.h"

namespace quillmere::gif {

// Reads out.size() RGB triples at the reader's position into out. False, with nothing read, when
// fewer are stored.
bool ReadColorTable(bytes::ByteReader& reader, std::span<uint32_t> out);

}  // namespace quillmere::gif
