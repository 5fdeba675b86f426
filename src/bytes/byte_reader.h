// SPDX-License-Identifier: MIT
// The one bounds-checked reader of outside bytes: GIF streams and their descriptors, saved
// property bags and saved forms. (Only an image's LZW data is gathered apart, by the decoder's
// own window over its sub-blocks, which the decoder's speed depends on.)
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillmere::bytes {

// Borrows the bytes; never reads outside them. A failed read gives nullopt (or false) and leaves
// the position where it was. Offsets are 0-based and held in 64 bits; the position may be set
// beyond the end (stepping over a chain cut short leaves it there), and every read from there
// fails.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : Bytes_(bytes) {}

    std::span<const uint8_t> Bytes() const { return Bytes_; }
    uint64_t Size() const { return Bytes_.size(); }
    uint64_t Position() const { return Pos_; }
    void SetPosition(uint64_t offset) { Pos_ = offset; }
    uint64_t Remaining() const { return Pos_ < Size() ? Size() - Pos_ : 0; }
    // True when the next count bytes are all stored.
    bool Has(uint64_t count) const { return count <= Remaining(); }

    std::optional<uint8_t> ReadU8() {
        if (!Has(1)) return std::nullopt;
        return Bytes_[Pos_++];
    }
    std::optional<uint16_t> ReadU16LE() { return ReadLE<uint16_t>(); }
    std::optional<uint32_t> ReadU32LE() { return ReadLE<uint32_t>(); }
    std::optional<uint64_t> ReadU64LE() { return ReadLE<uint64_t>(); }

    // The next count bytes as a view, advancing past them.
    std::optional<std::span<const uint8_t>> Take(uint64_t count) {
        if (!Has(count)) return std::nullopt;
        const auto view = Bytes_.subspan(static_cast<size_t>(Pos_), static_cast<size_t>(count));
        Pos_ += count;
        return view;
    }

    // Steps past the next bytes when they equal expected (a magic number); false, with nothing
    // read, otherwise.
    bool Match(std::span<const uint8_t> expected) {
        if (!Has(expected.size()) ||
            !std::equal(expected.begin(), expected.end(), Bytes_.begin() + static_cast<ptrdiff_t>(Pos_))) {
            return false;
        }
        Pos_ += expected.size();
        return true;
    }

    // False when fewer than n bytes remain.
    bool Skip(uint64_t n) {
        if (!Has(n)) return false;
        Pos_ += n;
        return true;
    }

    // Makes scratch count zero bytes and fills it only when all count bytes are stored; a cut-off
    // field then reads as zeros and matches nothing, instead of failing the walk.
    void ReadZeroFilled(size_t count, std::vector<uint8_t>& scratch) {
        scratch.assign(count, 0);
        if (const auto bytes = Take(count)) std::copy(bytes->begin(), bytes->end(), scratch.begin());
    }

private:
    // Assembled byte by byte, so the value does not depend on the machine's byte order.
    template <class T>
    std::optional<T> ReadLE() {
        if (!Has(sizeof(T))) return std::nullopt;
        const uint8_t* const bytes = Bytes_.data() + Pos_;
        T value = 0;
        for (size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | bytes[i]);
        Pos_ += sizeof(T);
        return value;
    }

    std::span<const uint8_t> Bytes_;
    uint64_t Pos_ = 0;
};

}  // namespace quillmere::bytes
