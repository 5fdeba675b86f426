// SPDX-License-Identifier: MIT
// Reads a whole regular file by its UTF-8 name, telling apart why a read gave no bytes.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>

namespace quillmere::platform {
namespace {

// The limit is inclusive: it is tested with >, so a file of exactly 2147483647 bytes is still
// read.
constexpr off_t kMaxFileBytes = 0x7FFFFFFF;

// Owns one descriptor and closes it on every way out of the scope. Copying is deleted because two
// owners would close the same number twice, the second time perhaps after it had been reused for
// another file. A negative value from a failed open can be held and is not closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : Fd_(fd) {}
    ~FileDescriptor() {
        if (Fd_ >= 0) ::close(Fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return Fd_; }

private:
    int Fd_;
};

// Going through u8string makes the path constructor take the bytes as UTF-8 instead of the
// platform's narrow encoding.
std::filesystem::path PathFromUtf8(const std::string& utf8Name) {
    return std::filesystem::path(std::u8string(utf8Name.begin(), utf8Name.end()));
}

// Reads up to size bytes; fewer only at end of file or on an error, whose errno goes to error.
size_t ReadFully(int fd, uint8_t* buffer, size_t size, int& error) {
    size_t done = 0;
    while (done < size) {
        // One read may deliver less than was asked for, so each pass requests only the remainder
        // and stores it behind what has arrived.
        const ssize_t n = ::read(fd, buffer + done, size - done);
        // A signal arrived before any data did; nothing was consumed, so the same read is
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        // End of file (n is 0) leaves error untouched, so callers set it to 0 beforehand to tell
        // the two cases apart.
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Bytes is left empty here, which keeps the rule that only a Read outcome carries data.
FileReadResult Failed(FileReadOutcome outcome, int error) { return {outcome, {}, error}; }

}  // namespace

std::string_view to_string(FileReadOutcome outcome) {
    switch (outcome) {
        case FileReadOutcome::Read: return "read";
        case FileReadOutcome::Missing: return "missing";
        case FileReadOutcome::Unopenable: return "unopenable";
        case FileReadOutcome::Empty: return "empty";
        case FileReadOutcome::ShortRead: return "short read";
        case FileReadOutcome::TooLarge: return "too large";
    }
    return "unknown";
}

FileReadResult ReadWholeFile(const std::string& utf8Name) {
    if (utf8Name.empty()) return Failed(FileReadOutcome::Missing, ENOENT);

    // Non-blocking, so that a FIFO cannot hang the open; only regular files are read.
    const FileDescriptor file(::open(PathFromUtf8(utf8Name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        const int error = errno;
        return Failed(error == ENOENT ? FileReadOutcome::Missing : FileReadOutcome::Unopenable, error);
    }
    struct stat info {};
    // Asking the open descriptor, not the name again, ties the type and size to the very file that
    // will be read.
    if (::fstat(file.Get(), &info) != 0) return Failed(FileReadOutcome::Unopenable, errno);
    if (S_ISDIR(info.st_mode)) return Failed(FileReadOutcome::Unopenable, EISDIR);
    if (!S_ISREG(info.st_mode)) return Failed(FileReadOutcome::Unopenable, 0);
    if (info.st_size == 0) return Failed(FileReadOutcome::Empty, 0);
    if (info.st_size > kMaxFileBytes) return Failed(FileReadOutcome::TooLarge, EFBIG);

    FileReadResult result{FileReadOutcome::Read, {}, 0};
    const auto size = static_cast<size_t>(info.st_size);
    try {
        result.Bytes.resize(size);
    } catch (const std::bad_alloc&) {
        // ENOMEM tells a failed allocation from a file over the limit, which gives EFBIG under the
        // same outcome.
        return Failed(FileReadOutcome::TooLarge, ENOMEM);
    }
    int error = 0;
    // The file can shrink after fstat; the read then ends early with error still 0, and the
    // partial data is dropped. Bytes appended after fstat are not read.
    if (ReadFully(file.Get(), result.Bytes.data(), size, error) != size) {
        return Failed(FileReadOutcome::ShortRead, error);
    }
    return result;
}

// The length of a pipe is not known beforehand, so the buffer grows by 65536 bytes a pass until a
// chunk comes back short. A stream of 70000 bytes takes two passes, 65536 and then 4464. The
// descriptor remains the caller's to close.
FileReadResult ReadToEnd(int fd) {
    constexpr size_t kChunkBytes = size_t{1} << 16;
    FileReadResult result{FileReadOutcome::Read, {}, 0};
    try {
        for (;;) {
            const size_t held = result.Bytes.size();
            // After 32768 full chunks 2^31 bytes are held, one over the limit, and the stream is
            // refused without reading further.
            if (held > static_cast<size_t>(kMaxFileBytes)) return Failed(FileReadOutcome::TooLarge, EFBIG);
            result.Bytes.resize(held + kChunkBytes);
            int error = 0;
            const size_t got = ReadFully(fd, result.Bytes.data() + held, kChunkBytes, error);
            // Cut back to what was really read, since the size serves as the write position of the
            // next pass and as the final length.
            result.Bytes.resize(held + got);
            if (error != 0) return Failed(FileReadOutcome::Unopenable, error);
            if (got < kChunkBytes) break;
        }
    } catch (const std::bad_alloc&) {
        return Failed(FileReadOutcome::TooLarge, ENOMEM);
    }
    if (result.Bytes.empty()) return Failed(FileReadOutcome::Empty, 0);
    if (result.Bytes.size() > static_cast<size_t>(kMaxFileBytes)) {
        return Failed(FileReadOutcome::TooLarge, EFBIG);
    }
    result.Bytes.shrink_to_fit();
    return result;
}

}  // namespace quillmere::platform
