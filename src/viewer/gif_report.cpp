// SPDX-License-Identifier: MIT
#include "viewer/gif_report.h"

#include "player/frame_timing.h"
#include "widgets/gif_view.h"

namespace quillmere::viewer {
namespace {

// Turns what a loaded GifView knows into one HTML string. GifReport writes the totals and the loop
// readings first, then a table row for each frame from frameInfo, while the small helpers put
// codes into words. The view is only read. Disposal codes other than 1, 2 and 3 are shown as
// "none", 0 among them.
const char* DisposalName(int disposal) {
    switch (disposal) {
        case 1: return "keep";
        case 2: return "background";
        case 3: return "previous";
        default: return "none";
    }
}

// A count of 0 stands for endless play, so it must not be printed as a number.
QString Passes(int passes) { return passes == 0 ? QStringLiteral("for ever") : QStringLiteral("%1 passes").arg(passes); }

}  // namespace

// An empty view returns early, so the code below can count on at least one frame.
QString GifReport(const GifView& view) {
    if (view.frameCount() == 0) return QStringLiteral("<p>nothing loaded</p>");
    QString html;
    html += QStringLiteral("<p><b>%1 frames</b>, %2 x %3 pixels</p>")
                .arg(view.frameCount())
                .arg(view.frameSize().width())
                .arg(view.frameSize().height());
    const QString loopBlock = view.hasLoopBlock() ? QStringLiteral("loop count %1").arg(view.fileLoopCount())
                                                  : QStringLiteral("no loop block");
    // Both calls pass the same loop data and the same last argument, so any difference between the
    // two readings comes from the timing policy alone.
    html += QStringLiteral("<p>%1: as the control plays it %2, as browsers play it %3</p>")
                .arg(loopBlock,
                     Passes(player::PassesToPlay(TimingPolicy::Control, view.hasLoopBlock(), view.fileLoopCount(), -1)),
                     Passes(player::PassesToPlay(TimingPolicy::Browser, view.hasLoopBlock(), view.fileLoopCount(), -1)));
    html += QStringLiteral("<table border=1 cellspacing=0 cellpadding=2><tr><th>#</th><th>at</th><th>size</th>"
                           "<th>delay</th><th>played</th><th>disposal</th><th>clear</th><th>table</th></tr>");
    for (int i = 0; i < view.frameCount(); ++i) {
        const GifFrameInfo info = view.frameInfo(i);
        // Each arg() fills the lowest marker still left, so the order of the calls must follow the
        // columns. Qt reads %10 as marker ten, not as %1 followed by a 0.
        html += QStringLiteral("<tr><td>%1</td><td>%2,%3</td><td>%4x%5</td><td>%6 ms</td><td>%7 ms</td><td>%8</td>"
                               "<td>%9</td><td>%10</td></tr>")
                    .arg(i)
                    .arg(info.rect.x())
                    .arg(info.rect.y())
                    .arg(info.rect.width())
                    .arg(info.rect.height())
                    .arg(info.delayMs)
                    .arg(info.playedDelayMs)
                    .arg(QLatin1String(DisposalName(info.disposal)))
                    .arg(info.transparent ? QString::number(info.transparentIndex) : QStringLiteral("-"))
                    .arg(info.colorTableIndex == 0 ? QStringLiteral("global") : QStringLiteral("local"));
    }
    html += QStringLiteral("</table>");
    return html;
}

}  // namespace quillmere::viewer
