// Bounds-checked reads over untrusted GIF bytes at a 1-based position, the only way the parser
// touches file bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillmere::decode {

// Borrows the bytes; never reads outside them. Positions are 1-based like the control's arrays
// and held in 64 bits, so stepping over sub-blocks past the end cannot overflow.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : Bytes(bytes) {}

    int64_t Position() const { return Pos; }
    void SetPosition(int64_t position) { Pos = position; }
    int64_t Size() const { return static_cast<int64_t>(Bytes.size()); }
    // True when count bytes starting at the current position are all stored.
    bool Has(int64_t count) const { return count >= 0 && Pos >= 1 && Pos - 1 + count <= Size(); }

    // nullopt is end of data; the position is then unchanged.
    std::optional<uint8_t> ReadByte() {
        if (!Has(1)) return std::nullopt;
        return Bytes[size_t(Pos++ - 1)];
    }

    // Little-endian 16-bit word, unsigned.
    std::optional<uint16_t> ReadWord() {
        if (!Has(2)) return std::nullopt;
        const size_t at = size_t(Pos - 1);
        Pos += 2;
        return static_cast<uint16_t>(Bytes[at] | (Bytes[at + 1] << 8));
    }

    // Re-creates scratch with count zero bytes and fills it only when all count bytes are stored;
    // otherwise leaves the position where it is. Not an error: a cut-off identifier simply
    // matches nothing.
    void ReadBytes(size_t count, std::vector<uint8_t>& scratch) {
        scratch.assign(count, 0);
        if (!Has(static_cast<int64_t>(count))) return;
        const auto first = Bytes.begin() + static_cast<ptrdiff_t>(Pos - 1);
        std::copy(first, first + static_cast<ptrdiff_t>(count), scratch.begin());
        Pos += static_cast<int64_t>(count);
    }

    // The next count bytes as a view, advancing past them; nullopt (position unchanged) when
    // they are not all stored.
    std::optional<std::span<const uint8_t>> Take(size_t count) {
        if (!Has(static_cast<int64_t>(count))) return std::nullopt;
        const auto view = Bytes.subspan(size_t(Pos - 1), count);
        Pos += static_cast<int64_t>(count);
        return view;
    }

    // Steps over data sub-blocks (length byte, data) and the zero terminator. A chain that runs
    // past the stored bytes stops there and leaves the position beyond the end.
    void SkipSubBlocks() {
        while (Has(1) && Bytes[size_t(Pos - 1)] != 0) Pos += Bytes[size_t(Pos - 1)] + 1;
        Pos += 1;
    }

private:
    std::span<const uint8_t> Bytes;
    int64_t Pos = 1;
};

}  // namespace quillmere::decode
