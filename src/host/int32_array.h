// SPDX-License-Identifier: MIT
// A one-dimensional int32 array as a host language passes it by reference: indexed from a
// lower bound of its own, or never given bounds at all.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace quillmere::host {

class Int32Array {
public:
    // An array that was declared but never given bounds: it has no elements and no bounds.
    Int32Array() = default;

    // Elements lowerBound..upperBound, all 0; upperBound = lowerBound - 1 is dimensioned yet empty.
    Int32Array(int32_t lowerBound, int32_t upperBound) { Redim(lowerBound, upperBound); }

    // Elements lowerBound, lowerBound + 1, ... holding values.
    static Int32Array FromValues(std::span<const int32_t> values, int32_t lowerBound = 0) {
        Int32Array array;
        array.Dimensioned_ = true;
        array.LowerBound_ = lowerBound;
        array.Elements_.assign(values.begin(), values.end());
        assert(int64_t{lowerBound} + int64_t(values.size()) - 1 <= std::numeric_limits<int32_t>::max());
        return array;
    }

    // Gives the array new bounds; its previous contents are discarded.
    void Redim(int32_t lowerBound, int32_t upperBound) {
        assert(int64_t{upperBound} >= int64_t{lowerBound} - 1);
        std::vector<int32_t> elements(size_t(int64_t{upperBound} - lowerBound + 1), 0);
        Elements_.swap(elements);
        LowerBound_ = lowerBound;
        Dimensioned_ = true;
    }

    bool Dimensioned() const { return Dimensioned_; }
    // Only for a dimensioned array.
    int32_t LowerBound() const { return LowerBound_; }
    int32_t UpperBound() const { return static_cast<int32_t>(int64_t{LowerBound_} + Count() - 1); }
    int64_t Count() const { return static_cast<int64_t>(Elements_.size()); }

    // The element at the array's own index, lowerBound..upperBound.
    int32_t& operator[](int32_t index) { return Elements_[Offset(index)]; }
    int32_t operator[](int32_t index) const { return Elements_[Offset(index)]; }

    // Every element from the lower bound up.
    std::span<int32_t> Elements() { return Elements_; }
    std::span<const int32_t> Elements() const { return Elements_; }

    friend bool operator==(const Int32Array&, const Int32Array&) = default;

private:
    size_t Offset(int32_t index) const {
        assert(Dimensioned_ && index >= LowerBound_ && index <= UpperBound());
        return size_t(int64_t{index} - LowerBound_);
    }

    bool Dimensioned_ = false;
    int32_t LowerBound_ = 0;
    std::vector<int32_t> Elements_;
};

}  // namespace quillmere::host
