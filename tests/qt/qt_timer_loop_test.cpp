// SPDX-License-Identifier: MIT
// Tests window timers on the Qt event loop: the same ordering as every host loop, replacement,
// kills from inside callbacks, and handles that never collide with another backend's.
#include <QtTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/headless/virtual_clock_loop.h"
#include "host/qt/qt_timer_loop.h"
#include "platform/timer.h"
#include "qt_fixtures.h"

namespace quillmere::host::qt::testing {

namespace {

class RecordingProc final : public platform::TimerCallback {
public:
    uint32_t operator()(platform::HWND, uint32_t message, uintptr_t id, uint32_t) override {
        if (message == platform::WM_TIMER) Ids.push_back(id);
        ++Depth;
        if (OnFire) OnFire(id);
        MaxDepth = std::max(MaxDepth, Depth);
        --Depth;
        return 0;
    }
    std::vector<uintptr_t> Ids;
    std::function<void(uintptr_t)> OnFire;
    int Depth = 0;
    int MaxDepth = 0;
};

}  // namespace


TEST(QtTimerLoopTest, EqualDueTimesFireInArmingOrderAndShorterOnesFirst) {
    QtTimerLoop loop;
    const platform::HWND window = loop.CreateWindow();
    RecordingProc proc;
    // Armed within one millisecond, so the three long ones share a due time.
    ASSERT_TRUE(platform::SetTimer(window, 3, 40, &proc));
    ASSERT_TRUE(platform::SetTimer(window, 1, 40, &proc));
    ASSERT_TRUE(platform::SetTimer(window, 2, 40, &proc));
    ASSERT_TRUE(platform::SetTimer(window, 9, 5, &proc));
    proc.OnFire = [&](uintptr_t id) {
        if (id == 9) platform::KillTimer(window, 9);  // one shot, as the control's ticks are
    };
    ASSERT_TRUE(WaitFor([&] { return proc.Ids.size() >= 7; }));
    ASSERT_EQ(proc.Ids.front(), uintptr_t(9));
    // Periodic: each period repeats the arming order.
    ASSERT_EQ(std::vector<uintptr_t>(proc.Ids.begin() + 1, proc.Ids.begin() + 7), (std::vector<uintptr_t>{3, 1, 2, 3, 1, 2}));
    ASSERT_EQ(proc.MaxDepth, 1);
}

TEST(QtTimerLoopTest, RearmingReplacesAndKilledTimersNeverFire) {
    QtTimerLoop loop;
    const platform::HWND window = loop.CreateWindow();
    RecordingProc proc;
    ASSERT_TRUE(platform::SetTimer(window, 1, 10, &proc));
    ASSERT_TRUE(platform::SetTimer(window, 2, 10, &proc));
    ASSERT_TRUE(platform::SetTimer(window, 1, 60000, &proc));  // replaces, as a start's probe does
    ASSERT_EQ(loop.ArmedTimerCount(), size_t(2));
    // The first callback kills the other timer and re-arms itself; neither re-enters it.
    proc.OnFire = [&](uintptr_t id) {
        if (id == 2) {
            platform::KillTimer(window, 1);
            platform::SetTimer(window, 2, 10, &proc);
        }
    };
    ASSERT_TRUE(WaitFor([&] { return proc.Ids.size() >= 3; }));
    ASSERT_EQ(proc.Ids, (std::vector<uintptr_t>{2, 2, 2}));
    ASSERT_EQ(proc.MaxDepth, 1);

    loop.DestroyWindow(window);
    const size_t fired = proc.Ids.size();
    QTest::qWait(40);
    ASSERT_EQ(proc.Ids.size(), fired);
    ASSERT_FALSE(platform::SetTimer(window, 2, 10, &proc));
}

TEST(QtTimerLoopTest, HandlesAreUniqueAcrossBackends) {
    QtTimerLoop qtLoop;
    headless::VirtualClockLoop virtualLoop;
    std::vector<platform::HWND> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(qtLoop.CreateWindow());
        windows.push_back(virtualLoop.CreateWindow());
    }
    std::sort(windows.begin(), windows.end());
    ASSERT_TRUE(std::adjacent_find(windows.begin(), windows.end()) == windows.end());
    // Each window's timers go to its own loop.
    RecordingProc proc;
    ASSERT_TRUE(platform::SetTimer(windows[1], 7, 10, &proc));
    ASSERT_EQ(qtLoop.ArmedTimerCount() + virtualLoop.ArmedTimerCount(), size_t(1));
    ASSERT_TRUE(qtLoop.IsArmed(windows[1], 7) != virtualLoop.IsArmed(windows[1], 7));
}


}  // namespace quillmere::host::qt::testing

