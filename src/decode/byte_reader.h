// Bounds-checked reads over untrusted GIF bytes at a 1-based position, the only way the parser
// touches file bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "decode/copy_ahead.h"

namespace quillmere::decode {

// Borrows the bytes; never reads outside them. Positions are 1-based like the control's arrays
// and held in 64 bits, so stepping over sub-blocks past the end cannot overflow.
//
// Given a copy of the same bytes to make, the reader advances it a stretch at a time just before
// its sub-block walk reaches them, so that copying a large file and walking it cost one trip
// through memory instead of two. Reads always come from the borrowed bytes. CompleteCopy copies
// what the walk did not reach.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : Bytes(bytes) {}
    // copy must be copying these same bytes; the reader borrows it.
    ByteReader(std::span<const uint8_t> bytes, CopyAhead& copy)
        : Bytes(bytes), Copy(&copy), CopiedThrough(static_cast<int64_t>(copy.Copied())) {}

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
    // past the stored bytes stops there and leaves the position beyond the end. Each step waits
    // on its length byte, so the walk asks early for the byte sixteen steps ahead if the
    // sub-blocks are 255 bytes long, as they are in nearly every file.
    void SkipSubBlocks() {
        const uint8_t* const data = Bytes.data();
        const int64_t size = Size();
        int64_t pos = Pos;
        while (pos >= 1 && pos <= size) {
            if (pos > CopiedThrough) {
                Copy->Through(size_t(pos - 1 + kCopyStretchBytes));
                CopiedThrough = static_cast<int64_t>(Copy->Copied());
            }
            const uint8_t length = data[pos - 1];
            if (length == 0) break;
            if (pos + kLookAheadBytes <= size) {
                __builtin_prefetch(data + (pos - 1 + kLookAheadBytes));
            }
            pos += int64_t{length} + 1;
        }
        Pos = pos + 1;
    }

    void CompleteCopy() {
        if (Copy) Copy->Through(Bytes.size());
    }

private:
    static constexpr int64_t kLookAheadBytes = 4096;
    // Small enough to be still in the cache when the walk reads it.
    static constexpr int64_t kCopyStretchBytes = int64_t{64} << 10;

    std::span<const uint8_t> Bytes;
    int64_t Pos = 1;
    CopyAhead* Copy = nullptr;
    // Bytes 1..CopiedThrough are copied; without a copy to make, never below a position.
    int64_t CopiedThrough = std::numeric_limits<int64_t>::max();
};

}  // namespace quillmere::decode
