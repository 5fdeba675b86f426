// SPDX-License-Identifier: MIT
// One memory budget shared by many holders: the loads of every control and the back-buffers of
// every container that count in it, on top of each control's own budget.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace quillmere::platform {

// Room for a few large animations and a full-screen form's back-buffers together.
constexpr uint64_t kDefaultSharedMemoryBytes = uint64_t{2} << 30;

// Holders take bytes before they allocate and give them back when they free; a holder that would
// take the total over the limit is refused and allocates nothing. Safe to use from any thread.
class MemoryLedger {
public:
    explicit MemoryLedger(uint64_t limitBytes) : Limit_(limitBytes) {}
    MemoryLedger(const MemoryLedger&) = delete;
    MemoryLedger& operator=(const MemoryLedger&) = delete;

    uint64_t Limit() const { return Limit_.load(); }
    // A lower limit refuses new holders until enough is given back; none is taken away.
    void SetLimit(uint64_t bytes) { Limit_.store(bytes); }
    uint64_t Held() const { return Held_.load(); }
    // What one more holder could take now.
    uint64_t Room() const;

    // Bytes one holder holds, given back when it goes (or is reset).
    class Reservation {
    public:
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        ~Reservation();
        uint64_t Bytes() const { return Bytes_; }

    private:
        friend class MemoryLedger;
        Reservation(std::shared_ptr<MemoryLedger> ledger, uint64_t bytes)
            : Ledger_(std::move(ledger)), Bytes_(bytes) {}
        std::shared_ptr<MemoryLedger> Ledger_;
        uint64_t Bytes_ = 0;
    };
    // nullopt when bytes would take what the ledger holds over its limit.
    static std::optional<Reservation> Reserve(const std::shared_ptr<MemoryLedger>& ledger, uint64_t bytes);

private:
    std::atomic<uint64_t> Limit_;
    std::atomic<uint64_t> Held_{0};
};

// The ledger every control and every container of the process counts in unless its host gives it
// another, at kDefaultSharedMemoryBytes until the host sets its limit.
const std::shared_ptr<MemoryLedger>& ProcessMemoryLedger();

}  // namespace quillmere::platform
