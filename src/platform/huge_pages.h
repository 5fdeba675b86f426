// Asks the kernel to back a large buffer with huge pages, so that first touching it costs one
// fault per 2 MiB instead of one per 4 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillmere::platform {

// Advice only, for memory not touched yet: the whole 2 MiB pages inside [data, data + bytes)
// get huge pages where the system offers them; nothing changes where it does not.
void AdviseHugePages(void* data, size_t bytes);

// Faults the whole pages inside bytes in, as writing them would, in one call into the kernel
// instead of one fault per page; what they hold stays. Nothing happens where the system cannot.
void FaultIn(std::span<uint8_t> bytes);

}  // namespace quillmere::platform
