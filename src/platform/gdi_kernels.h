// SPDX-License-Identifier: MIT
// The specialised loops of unscaled block copies: one per source format, destination format and
// raster op that drawing leans on, plus the masked copy of a colour surface onto a host surface.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/gdi_pixel_view.h"

namespace quillmere::platform::gdi_detail {

// An unscaled run of Count columns in each of Rows rows. Rows advance by a fixed step (negative
// for bottom-up surfaces, or for a copy mirrored vertically); columns are view coordinates.
// Borrowed memory, valid for one copy.
struct BlockRun {
    const uint8_t* SrcRow = nullptr;  // the first source row that is read
    ptrdiff_t SrcStep = 0;
    int32_t SrcX = 0;  // source column of the first pixel; with Reversed the run goes left from it
    uint8_t* DstRow = nullptr;  // the first destination row that is written
    ptrdiff_t DstStep = 0;
    int32_t DstX = 0;
    int32_t Count = 0;
    int32_t Rows = 0;
    bool Reversed = false;  // mirrored along x (only between equal byte formats)
};

// Runs the specialised loop of the pair of formats, if there is one (false otherwise; nothing is
// written then). lookup gives the destination value of each source index (1 and 8 bits; see
// DestinationValueOf); sameBytes says that the raster op may work on the bytes themselves (equal
// formats, and for indices equal colour tables).
bool CopyBlockFast(const BlockRun& run, int32_t srcBits, int32_t dstBits, bool sameBytes,
                   const std::array<uint32_t, 256>& lookup, RasterOp op);

// 24 bits onto 32 through a 1-bit mask, in one pass: where the mask bit is 1 the source is ORed
// onto the destination, where it is 0 the source replaces its colour bits. The top byte of each
// destination pixel is kept. Mask row r is at maskRow + r * maskStep, bit maskX first.
void MaskedCopy24To32(const BlockRun& run, const uint8_t* maskRow, ptrdiff_t maskStep,
                      int32_t maskX);

}  // namespace quillmere::platform::gdi_detail
