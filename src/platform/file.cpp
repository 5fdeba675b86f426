// Reads a whole regular file by its UTF-8 name, telling apart why a read gave no bytes.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

namespace quillmere::platform {
namespace {

constexpr off_t kMaxFileBytes = 0x7FFFFFFF;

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

std::filesystem::path PathFromUtf8(const std::string& utf8Name) {
    return std::filesystem::path(std::u8string(utf8Name.begin(), utf8Name.end()));
}

// Reads up to size bytes; fewer only at end of file or on an error.
size_t ReadFully(int fd, uint8_t* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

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
    std::error_code error;
    const std::filesystem::path path = PathFromUtf8(utf8Name);
    if (utf8Name.empty() || !std::filesystem::exists(path, error))
        return {FileReadOutcome::Missing, {}};

    // Non-blocking, so that a FIFO cannot hang the open; only regular files are read.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {FileReadOutcome::Unopenable, {}};
    }
    if (info.st_size == 0) return {FileReadOutcome::Empty, {}};
    if (info.st_size > kMaxFileBytes) return {FileReadOutcome::TooLarge, {}};

    FileReadResult result{FileReadOutcome::Read, {}};
    const auto size = static_cast<size_t>(info.st_size);
    try {
        result.Bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return {FileReadOutcome::TooLarge, {}};
    }
    if (ReadFully(file.Get(), result.Bytes.data(), size) != size)
        return {FileReadOutcome::ShortRead, {}};
    return result;
}

}  // namespace quillmere::platform
