// SPDX-License-Identifier: MIT
// Little-endian writing of the host's serialised forms (bytes::ByteReader reads them back).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace quillmere::host {

class WireWriter {
public:
    // Grown then copied into: GCC 12 at -O3 misreads a range insert at the end as an overflow.
    void Bytes(std::span<const uint8_t> bytes) {
        if (bytes.empty()) return;
        const size_t at = Out_.size();
        Out_.resize(at + bytes.size());
        std::memcpy(Out_.data() + at, bytes.data(), bytes.size());
    }
    void U8(uint8_t v) { Out_.push_back(v); }
    void U16(uint16_t v) { Unsigned(v, 2); }
    void U32(uint32_t v) { Unsigned(v, 4); }
    void U64(uint64_t v) { Unsigned(v, 8); }
    size_t Size() const { return Out_.size(); }
    // Overwrites 2 bytes written earlier at offset (a count known only afterwards).
    void PatchU16(size_t offset, uint16_t v) {
        Out_[offset] = static_cast<uint8_t>(v);
        Out_[offset + 1] = static_cast<uint8_t>(v >> 8);
    }
    std::vector<uint8_t> Take() { return std::move(Out_); }

private:
    void Unsigned(uint64_t v, int count) {
        for (int i = 0; i < count; ++i) Out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> Out_;
};

}  // namespace quillmere::host
