// SPDX-License-Identifier: MIT
// LZW code streams written code by code, for streams no encoder would write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/gif_builder.h"

namespace quillmere::testing {

// Writes LZW codes at the widths a decoder expects and wraps them in sub-blocks behind the
// minimum code size byte, for streams no encoder would write.
class CodeStream {
public:
    explicit CodeStream(uint8_t minCodeSize) : MinCodeSize_(minCodeSize) { Restart(); }

    uint32_t ClearCode() const { return 1u << MinCodeSize_; }
    uint32_t Next() const { return Next_; }
    int Width() const { return Width_; }

    CodeStream& Clear() {
        Put(ClearCode());
        Restart();
        return *this;
    }
    CodeStream& End() {
        Put(ClearCode() + 1);
        return *this;
    }
    // An end code one bit narrower than a decoder expects after a width change, as our
    // encoder writes it when the width changes with the last code.
    CodeStream& NarrowEnd() {
        --Width_;
        Put(ClearCode() + 1);
        ++Width_;
        return *this;
    }
    // A data code: after the first following a clear, each one defines the next table entry.
    CodeStream& Code(uint32_t code) {
        Put(code);
        if (!First_ && Next_ < 4096 && ++Next_ >= (1u << Width_) && Width_ < 12) ++Width_;
        First_ = false;
        return *this;
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> data = Packed_;
        if (BitCount_ > 0) data.push_back(static_cast<uint8_t>(Pending_));
        std::vector<uint8_t> out = {MinCodeSize_};
        PutSubBlocks(out, data);
        return out;
    }

private:
    void Restart() {
        Width_ = MinCodeSize_ + 1;
        Next_ = ClearCode() + 2;
        First_ = true;
    }
    void Put(uint32_t code) {
        Pending_ |= code << BitCount_;
        BitCount_ += Width_;
        while (BitCount_ >= 8) {
            Packed_.push_back(static_cast<uint8_t>(Pending_));
            Pending_ >>= 8;
            BitCount_ -= 8;
        }
    }

    uint8_t MinCodeSize_;
    int Width_ = 0;
    uint32_t Next_ = 0;
    bool First_ = true;
    std::vector<uint8_t> Packed_;
    uint32_t Pending_ = 0;
    int BitCount_ = 0;
};

}  // namespace quillmere::testing
