// SPDX-License-Identifier: MIT
// The control's memory budget and the verdict of its last load.
#include "control/ucAniGIF.h"

namespace quillmere {

uint64_t ucAniGIF::MemoryBudget() const { return Rec.MemoryBudget; }

void ucAniGIF::SetMemoryBudget(uint64_t bytes) { Rec.MemoryBudget = bytes; }

uint64_t ucAniGIF::MemoryAccounted() const { return Engine.MemoryAccounted(); }

movie::LoadResult ucAniGIF::LastLoadResult() const { return Engine.Outcome(); }

const std::shared_ptr<platform::MemoryLedger>& ucAniGIF::SharedMemoryLedger() const {
    return Engine.SharedMemoryLedger();
}

void ucAniGIF::SetSharedMemoryLedger(std::shared_ptr<platform::MemoryLedger> ledger) {
    Engine.SetSharedMemoryLedger(std::move(ledger));
}

}  // namespace quillmere
