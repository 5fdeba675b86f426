// Stages a folder of output files and publishes them under the folder's name.
#include "cli/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>   // renameat2
#include <cstdlib>  // mkdtemp
#include <cstring>
#include <system_error>
#include <vector>

namespace quillmere::tools {
namespace {

namespace fs = std::filesystem;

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
    if (Cleanup_) Cleanup_->Drop(Staging_);
    Staging_.clear();
}

std::optional<std::string> OutputFolder::CheckTarget() const {
    std::error_code error;
    const fs::file_status status = fs::status(Target_, error);
    // Tested before error, which may be set for a missing path as well.
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    if (error) return Problem(Target_, error.message());
    if (!fs::is_directory(status)) return Problem(Target_, std::strerror(ENOTDIR));
    const bool empty = fs::is_empty(Target_, error);
    if (error) return Problem(Target_, error.message());
    if (!empty) return Problem(Target_, std::strerror(ENOTEMPTY));
    return std::nullopt;
}

std::optional<std::string> OutputFolder::Create() {
    std::error_code error;
    IntoExisting_ = fs::is_directory(Target_, error);
    // Resolving the path gives a target such as "." the real folder's name: inside /tmp/out the
    // pattern starts with .out.partial-.
    const std::string name = fs::weakly_canonical(fs::absolute(Target_, error), error).filename().string();
    const fs::path parent = IntoExisting_                   ? Target_
                            : Target_.parent_path().empty() ? fs::path(".")
                                                            : Target_.parent_path();
    std::string pattern = (parent / ("." + name + ".partial-XXXXXX")).string();
    std::unique_lock<std::mutex> hold;
    if (Cleanup_) hold = Cleanup_->Hold();
    if (!mkdtemp(pattern.data())) return Problem(parent, std::strerror(errno));
    Staging_ = pattern;
    if (Cleanup_) Cleanup_->Add(Staging_);
    // Staging_ is already set here, so the destructor still removes the folder if chmod fails.
    if (!IntoExisting_ && ::chmod(Staging_.c_str(), NewFolderMode()) != 0) {
        return Problem(Staging_, std::strerror(errno));
    }
    return std::nullopt;
}

std::optional<std::string> OutputFolder::Publish() {
    std::unique_lock<std::mutex> hold;
    if (Cleanup_) hold = Cleanup_->Hold();
    if (!IntoExisting_) {
        // rename also replaces an empty folder that appeared since Create, but fails if that
        // folder holds anything.
        if (::rename(Staging_.c_str(), Target_.c_str()) != 0) return Problem(Target_, std::strerror(errno));
        if (Cleanup_) Cleanup_->Drop(Staging_);
        Staging_.clear();
        return std::nullopt;
    }
    // Into the existing folder one file at a time, never over a file that appeared meanwhile; on
    // a failure the files moved so far go again.
    std::error_code error;
    // The names are gathered first, since moving files out during the iteration could disturb the
    // listing.
    std::vector<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Staging_, error)) {
        names.push_back(entry.path().filename());
    }
    if (error) return Problem(Staging_, error.message());
    std::vector<fs::path> moved;
    for (const fs::path& name : names) {
        const fs::path to = Target_ / name;
        if (::renameat2(AT_FDCWD, (Staging_ / name).c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            // Saved before the removals below, which can change errno.
            const int failure = errno;
            for (const fs::path& file : moved) fs::remove(file, error);
            return Problem(to, std::strerror(failure));
        }
        moved.push_back(to);
    }
    // RemoveStaging locks the same mutex, which is not recursive, so keeping it here would
    // deadlock.
    hold = {};
    RemoveStaging();
    return std::nullopt;
}

}  // namespace quillmere::tools
