// SPDX-License-Identifier: MIT
// The shared memory budget: a total that holders reserve from and give back to.
#include "platform/memory_ledger.h"

namespace quillmere::platform {

// Reserve adds bytes to one atomic total, and the Reservation it returns subtracts them when
// destroyed or assigned over; a move passes that duty on.
uint64_t MemoryLedger::Room() const {
    const uint64_t limit = Limit(), held = Held();
    // The limit can be lowered below what is held; the unsigned difference would then wrap.
    return limit > held ? limit - held : 0;
}

std::optional<MemoryLedger::Reservation> MemoryLedger::Reserve(const std::shared_ptr<MemoryLedger>& ledger,
                                                               uint64_t bytes) {
    uint64_t held = ledger->Held_.load();
    do {
        // With limit 100 and bytes 30, held 70 passes and 71 is refused. A failed exchange reloads
        // held, so each retry checks the current total.
        if (bytes > ledger->Limit() || held > ledger->Limit() - bytes) return std::nullopt;
    } while (!ledger->Held_.compare_exchange_weak(held, held + bytes));
    return Reservation(ledger, bytes);
}

MemoryLedger::Reservation::Reservation(Reservation&& other) noexcept
    : Ledger_(std::move(other.Ledger_)), Bytes_(other.Bytes_) {
    other.Bytes_ = 0;
}

MemoryLedger::Reservation& MemoryLedger::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        if (Ledger_) Ledger_->Held_ -= Bytes_;
        Ledger_ = std::move(other.Ledger_);
        Bytes_ = other.Bytes_;
        other.Bytes_ = 0;
    }
    return *this;
}

MemoryLedger::Reservation::~Reservation() {
    // A moved-from reservation has a null ledger and gives nothing back.
    if (Ledger_) Ledger_->Held_ -= Bytes_;
}

const std::shared_ptr<MemoryLedger>& ProcessMemoryLedger() {
    static const std::shared_ptr<MemoryLedger> ledger =
        std::make_shared<MemoryLedger>(kDefaultSharedMemoryBytes);
    return ledger;
}

}  // namespace quillmere::platform
