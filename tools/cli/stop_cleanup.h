// SPDX-License-Identifier: MIT
// Folders a tool is filling, removed when a signal stops it: SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE, SIGUSR1 and every other signal that would end it unless caught. The tool then ends by
// that signal as if it had not caught it, so that its parent sees it stopped (a shell reports the
// status 128 + the signal's number).
#pragma once

#include <filesystem>
#include <mutex>

namespace quillmere::tools {

class StopCleanup {
public:
    // Blocks the signals in the calling thread, and so in every thread it starts later, and
    // watches for them in a thread of its own. Call once, before any other thread starts.
    static StopCleanup& Start();

    // While the lock is held, no cleanup runs: hold it to write into a registered folder, to
    // rename it, and to add or drop one.
    std::unique_lock<std::mutex> Hold();
    void Add(const std::filesystem::path& folder);
    void Drop(const std::filesystem::path& folder);

private:
    StopCleanup() = default;
};

}  // namespace quillmere::tools
