// SPDX-License-Identifier: MIT
// giflib's whole-animation path, the peer of a load that builds every frame: DGifSlurp, then
// every frame composited to RGBA by its disposal.
#pragma once

#include <cstdint>
#include <vector>

namespace quillmere::bench {

// Returns the number of frames composited, 0 on failure.
int GiflibLoadAndComposite(const std::vector<uint8_t>& bytes);

}  // namespace quillmere::bench
