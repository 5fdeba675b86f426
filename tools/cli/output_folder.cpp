// SPDX-License-Identifier: MIT
// Stages a folder of output files beside it and publishes them under the folder's name.
#include "cli/output_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>   // renameat2
#include <cstdlib>  // mkdtemp
#include <cstring>
#include <system_error>
#include <vector>

namespace quillmere::tools {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagingMark = ".partial-";
constexpr size_t kStagingSuffixLength = 6;  // mkdtemp's XXXXXX
// A folder made is lost to a sweep of another run only in the instant before it is locked; a
// few more tries are plenty.
constexpr int kCreateTries = 8;

// Collects output in a hidden temporary folder, beside a missing target or inside an existing one,
// and moves it into place at the end. The order is Create, writing into Path(), then Publish; the
// destructor removes a staging folder that was not published. With a StopCleanup, the staging
// folder is made, renamed and removed under its lock together with the matching Add or Drop, so a
// stop does not find a folder that exists but is not registered.
fs::path WithoutTrailingSeparators(const fs::path& given) {
    // Normalizing turns out/./ into out/, whose empty filename the loop strips to give out. The
    // root has no relative path, so it stays as it is.
    fs::path path = given.lexically_normal();
    while (path.filename().empty() && path.has_relative_path()) path = path.parent_path();
    return path.empty() ? fs::path(".") : path;
}

// What mkdir would give a new folder under the user's umask.
mode_t NewFolderMode() {
    // The mask can only be read by setting it, so it is put back at once. A mask of 027 gives
    // 0750.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0777 & ~mask;
}

std::string Problem(const fs::path& path, const std::string& what) { return path.string() + ": " + what; }

// The name a run's staging folder for a target called name starts with: ".name.partial-".
std::string StagingPrefix(const std::string& name) { return "." + name + std::string(kStagingMark); }

// Whether two paths are one file system mount, where a rename between them can work.
bool OnOneMount(const fs::path& a, const fs::path& b) {
    struct statx sa {};
    struct statx sb {};
    if (::statx(AT_FDCWD, a.c_str(), 0, STATX_MNT_ID, &sa) != 0 ||
        ::statx(AT_FDCWD, b.c_str(), 0, STATX_MNT_ID, &sb) != 0) {
        return true;  // cannot tell: the move says so if it fails
    }
    if (sa.stx_dev_major != sb.stx_dev_major || sa.stx_dev_minor != sb.stx_dev_minor) return false;
    return !(sa.stx_mask & sb.stx_mask & STATX_MNT_ID) || sa.stx_mnt_id == sb.stx_mnt_id;
}

// Whether fd, an open folder, is the one at path (and not gone or made anew).
bool IsFolderAt(int fd, const fs::path& path) {
    struct stat open {};
    struct stat named {};
    return fd >= 0 && ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Removes the staging folders of the target that runs which ended without cleaning up (killed
// by SIGKILL, or on a machine that went down) left beside it. A live run holds a lock on its
// folder, so only folders whose lock is free are removed; a symbolic link of such a name is
// never followed.
void RemoveStaleStagingFolders(const fs::path& parent, const std::string& name) {
    const std::string prefix = StagingPrefix(name);
    std::error_code error;
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, error)) {
        const std::string entryName = entry.path().filename().string();
        if (entryName.size() != prefix.size() + kStagingSuffixLength || !entryName.starts_with(prefix))
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fs::remove_all(entry.path(), error);  // while locked, so no new run can take it meanwhile
        }
        ::close(fd);
    }
}

}  // namespace

OutputFolder::OutputFolder(const fs::path& target, StopCleanup* cleanup)
    : Target_(WithoutTrailingSeparators(target)), Cleanup_(cleanup) {}

OutputFolder::~OutputFolder() { RemoveStaging(); }

void OutputFolder::RemoveStaging() {
    if (Staging_.empty()) return;
    std::unique_lock<std::mutex> hold;
    if (Cleanup_) hold = Cleanup_->Hold();
    std::error_code ignored;
    fs::remove_all(Staging_, ignored);
    hold = {};
    ForgetStaging();
}

void OutputFolder::ForgetStaging() {
    std::unique_lock<std::mutex> hold;
    if (Cleanup_) hold = Cleanup_->Hold();
    if (Cleanup_) Cleanup_->Drop(Staging_);
    Staging_.clear();
    if (StagingLock_ >= 0) ::close(StagingLock_);
    StagingLock_ = -1;
}

std::optional<std::string> OutputFolder::CheckTarget() const {
    std::error_code error;
    const fs::file_status status = fs::status(Target_, error);
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    if (error) return Problem(Target_, error.message());
    if (!fs::is_directory(status)) return Problem(Target_, std::strerror(ENOTDIR));
    const bool empty = fs::is_empty(Target_, error);
    if (error) return Problem(Target_, error.message());
    if (!empty) return Problem(Target_, std::strerror(ENOTEMPTY));
    const fs::path place = fs::weakly_canonical(fs::absolute(Target_, error), error);
    if (!OnOneMount(place, place.parent_path())) {
        return Problem(Target_, "a mount point: the files are written beside it, in " +
                                    place.parent_path().string() +
                                    ", and cannot be moved into it (give a folder inside it)");
    }
    return std::nullopt;
}

std::optional<std::string> OutputFolder::Create() {
    std::error_code error;
    IntoExisting_ = fs::is_directory(Target_, error);
    // Beside the target, in its parent: "." stages in "..", a link to a folder beside the folder.
    Place_ = fs::weakly_canonical(fs::absolute(Target_, error), error);
    const fs::path parent = Place_.parent_path();
    const std::string name = Place_.filename().string();
    RemoveStaleStagingFolders(parent, name);

    const std::string pattern =
        (parent / (StagingPrefix(name) + std::string(kStagingSuffixLength, 'X'))).string();
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        std::string path = pattern;
        std::unique_lock<std::mutex> hold;
        if (Cleanup_) hold = Cleanup_->Hold();
        if (!mkdtemp(path.data())) {
            const int failure = errno;
            // Blame the parent only when it is what is missing; otherwise the folder that could
            // not be made is the staging folder itself (in /proc, say).
            const fs::path given = Target_.has_parent_path() ? Target_.parent_path() : fs::path(".");
            struct stat parentStatus {};
            if (::stat(parent.c_str(), &parentStatus) != 0) return Problem(given, std::strerror(errno));
            if (!S_ISDIR(parentStatus.st_mode)) return Problem(given, std::strerror(ENOTDIR));
            return Problem(pattern, std::strerror(failure));
        }
        Staging_ = path;
        if (Cleanup_) Cleanup_->Add(Staging_);
        hold = {};
        // Locked for as long as this run lives (where the file system has locks; where it has
        // none, no sweep removes anything either). A sweep of another run may have removed the
        // folder in the instant before: then it is made again.
        StagingLock_ = ::open(Staging_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (StagingLock_ >= 0) ::flock(StagingLock_, LOCK_EX);
        if (!IsFolderAt(StagingLock_, Staging_)) {
            ForgetStaging();
            continue;
        }
        if (!IntoExisting_ && ::chmod(Staging_.c_str(), NewFolderMode()) != 0) {
            return Problem(Staging_, std::strerror(errno));
        }
        return std::nullopt;
    }
    return Problem(pattern, "removed by another run each time it was made");
}

std::optional<std::string> OutputFolder::Publish() {
    std::unique_lock<std::mutex> hold;
    if (Cleanup_) hold = Cleanup_->Hold();
    if (!IntoExisting_) {
        if (::rename(Staging_.c_str(), Place_.c_str()) != 0) return Problem(Target_, std::strerror(errno));
        hold = {};
        ForgetStaging();
        return std::nullopt;
    }
    // Into the existing folder one file at a time, never over a file that appeared meanwhile; on
    // a failure the files moved so far go again.
    std::error_code error;
    std::vector<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Staging_, error)) {
        names.push_back(entry.path().filename());
    }
    if (error) return Problem(Staging_, error.message());
    std::vector<fs::path> moved;
    for (const fs::path& name : names) {
        const fs::path to = Place_ / name;
        if (::renameat2(AT_FDCWD, (Staging_ / name).c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            const int failure = errno;
            for (const fs::path& file : moved) fs::remove(file, error);
            return Problem(Target_ / name, std::strerror(failure));
        }
        moved.push_back(to);
    }
    hold = {};
    RemoveStaging();
    return std::nullopt;
}

}  // namespace quillmere::tools
