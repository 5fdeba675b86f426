// SPDX-License-Identifier: MIT
// Tests the shared memory ledger: holders within the limit are taken, one that would pass it is
// refused, and every holder gives its bytes back when it goes, however it goes.
#include "platform/memory_ledger.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmere::platform {
namespace {

TEST(MemoryLedger, TakesHoldersUpToItsLimitAndRefusesTheOneThatWouldPassIt) {
    const auto ledger = std::make_shared<MemoryLedger>(100);
    std::optional<MemoryLedger::Reservation> a = MemoryLedger::Reserve(ledger, 60);
    ASSERT_TRUE(a);
    EXPECT_FALSE(MemoryLedger::Reserve(ledger, 41)) << "60 + 41 passes 100";
    EXPECT_EQ(ledger->Held(), 60u) << "a refusal takes nothing";
    EXPECT_FALSE(MemoryLedger::Reserve(ledger, UINT64_MAX)) << "no overflow";
    std::optional<MemoryLedger::Reservation> b = MemoryLedger::Reserve(ledger, 40);
    ASSERT_TRUE(b) << "the limit itself is within it";
    EXPECT_EQ(ledger->Room(), 0u);

    // A lower limit refuses newcomers and takes nothing from the holders.
    ledger->SetLimit(50);
    EXPECT_EQ(ledger->Held(), 100u);
    EXPECT_FALSE(MemoryLedger::Reserve(ledger, 1));
    b.reset();
    a.reset();
    EXPECT_EQ(ledger->Held(), 0u);
    EXPECT_EQ(ledger->Room(), 50u);
}

TEST(MemoryLedger, AHolderGivesItsBytesBackOnceWhereverItIsMoved) {
    const auto ledger = std::make_shared<MemoryLedger>(100);
    {
        std::vector<MemoryLedger::Reservation> holders;
        holders.push_back(*MemoryLedger::Reserve(ledger, 10));
        holders.push_back(*MemoryLedger::Reserve(ledger, 20));
        MemoryLedger::Reservation moved = std::move(holders[0]);
        EXPECT_EQ(ledger->Held(), 30u);
        moved = std::move(holders[1]);  // gives its own 10 back, takes over the 20
        EXPECT_EQ(ledger->Held(), 20u);
        EXPECT_EQ(moved.Bytes(), 20u);
    }
    EXPECT_EQ(ledger->Held(), 0u);

    // A holder keeps its ledger alive: the host may let go of it first.
    std::optional<MemoryLedger::Reservation> outliving = MemoryLedger::Reserve(std::make_shared<MemoryLedger>(8), 8);
    ASSERT_TRUE(outliving);
    outliving.reset();
}

TEST(MemoryLedger, TheProcessLedgerStartsAtTheDefaultLimit) {
    EXPECT_EQ(ProcessMemoryLedger()->Limit(), kDefaultSharedMemoryBytes);
    EXPECT_EQ(ProcessMemoryLedger(), ProcessMemoryLedger());
}

}  // namespace
}  // namespace quillmere::platform
