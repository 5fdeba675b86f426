// SPDX-License-Identifier: MIT
// A folder of files a tool writes as a whole: the files go into a hidden staging folder beside
// it, ".NAME.partial-XXXXXX" in its parent, which becomes the named folder (or whose files move
// into it) only once every file is written, so that a failed or stopped run leaves nothing
// behind. A run locks its staging folder while it lives; one that was killed before it could
// clean up leaves its folder unlocked, and the next run for the same folder removes it. The
// named folder may be missing or an empty folder ("out", "out/", ".").
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli/stop_cleanup.h"

namespace quillmere::tools {

class OutputFolder {
public:
    // target as the user gave it; cleanup, when given, removes the staging folder on a stop.
    OutputFolder(const std::filesystem::path& target, StopCleanup* cleanup);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Why the target cannot take the files, in the system's words ("Directory not empty"), or
    // nothing when it is missing or an empty folder (not a mount point, which the staged files
    // could not be moved into).
    std::optional<std::string> CheckTarget() const;
    // Removes the target's stale staging folders and makes its own; a new target gets the
    // user's umask, not the staging folder's 0700.
    std::optional<std::string> Create();
    const std::filesystem::path& Path() const { return Staging_; }
    // Gives the files the target's name: renames the staging folder to a missing target, or
    // moves its files into an existing empty one.
    std::optional<std::string> Publish();

    // The target without trailing separators or dot steps, for messages and comparisons.
    const std::filesystem::path& Target() const { return Target_; }

private:
    std::filesystem::path Target_;
    StopCleanup* Cleanup_;
    std::filesystem::path Place_;    // the target with its links resolved: where the files go
    std::filesystem::path Staging_;  // beside Place_
    int StagingLock_ = -1;           // the staging folder, open and locked
    bool IntoExisting_ = false;      // the target exists: its files move into it one by one

    void RemoveStaging();
    // Lets the staging folder go without touching it: unlocks it, and no stop removes it.
    void ForgetStaging();
};

}  // namespace quillmere::tools
