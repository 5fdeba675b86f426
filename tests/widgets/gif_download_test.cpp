// SPDX-License-Identifier: MIT
// Loading from http: progress up to the frames, and a download refused as soon as what is
// announced or what has arrived exceeds the memory budget.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "gif_fixtures.h"
#include "hostile_server.h"
#include "widgets/gif_view.h"

namespace quillmere {
namespace {

using host::qt::testing::HostileServer;

// setUrl returns with the status still Loading; the frames are there once the event loop in wait
// has run the transfer.
TEST(GifViewDownload, AServedGifLoadsWithItsProgress) {
    const QByteArray gif = testing::RedGreenBlue();
    HostileServer server({.ContentLength = gif.size(), .BodyBytes = gif.size(), .Start = gif});
    GifView view;
    // The spy is attached before setUrl, so a signal cannot slip by before the wait.
    QSignalSpy frames(&view, &GifView::frameCountChanged);
    view.setUrl(QUrl(server.Url("/a.gif")));
    EXPECT_EQ(view.status(), LoadStatus::Loading);
    ASSERT_TRUE(frames.wait(10'000));
    EXPECT_EQ(view.status(), LoadStatus::Ready);
    EXPECT_EQ(view.progress(), 1.0);
    EXPECT_EQ(view.frameCount(), 3);
}

TEST(GifViewDownload, ADownloadOverTheBudgetIsRefused) {
    struct Case {
        const char* What;
        HostileServer::Script Script;
    };
    // The first case gives 1 << 20 = 1,048,576 bytes for both sizes, sixteen times the 65,536-byte
    // budget; the second gives -1 for both.
    const std::vector<Case> cases = {
        {"announced", {.ContentLength = 1 << 20, .BodyBytes = 1 << 20}},
        {"arriving without end", {.ContentLength = -1, .BodyBytes = -1}},
    };
    for (const Case& c : cases) {
        HostileServer server(c.Script);
        GifView view;
        // The budget is set before setUrl so that it is in force from the first byte.
        view.setMemoryBudget(64 * 1024);
        QSignalSpy failed(&view, &GifView::error);
        view.setUrl(QUrl(server.Url("/big.gif")));
        ASSERT_TRUE(failed.wait(10'000)) << c.What;
        // Checking the text keeps some other failure, such as a refused connection, from passing
        // for a budget refusal.
        EXPECT_TRUE(failed.front().front().toString().contains("memory budget")) << c.What;
        EXPECT_EQ(view.status(), LoadStatus::Error) << c.What;
        EXPECT_EQ(view.frameCount(), 0);
    }
}

}  // namespace
}  // namespace quillmere
