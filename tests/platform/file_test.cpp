// SPDX-License-Identifier: MIT
// Tests reading whole files: each outcome, and names beyond ASCII.
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own, named from the process id and the test's name, for the
// files it reads through ReadWholeFile or ReadToEnd. The files are real ones, among them pipes,
// links, a sparse file and one without read permission, so the system itself supplies the errors.
// A test checks the outcome of a read and, as the case needs, its bytes and the error number kept
// with it.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir_ = fs::temp_directory_path() /
               ("qm-file-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir_);
    }
    void TearDown() override {
        // Listing and deleting entries needs the owner's permissions on the directory itself, so
        // they are put back first in case a test took them away.
        fs::permissions(Dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Dir_);
    }

    std::string Write(const std::string& utf8Name, const std::string& content) {
        // Going through u8string has the bytes taken as UTF-8 whatever the locale; the name is
        // handed back as UTF-8 bytes in the same way.
        const fs::path path = Dir_ / fs::path(std::u8string(utf8Name.begin(), utf8Name.end()));
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before anyone reads it.
        std::ofstream(path, std::ios::binary) << content;
        const std::u8string name = path.u8string();
        return std::string(name.begin(), name.end());
    }

    std::string Name(const std::string& leaf) const { return (Dir_ / leaf).string(); }

    fs::path Dir_;
};

TEST_F(FileTest, ReadsTheWholeFileUnderAnyName) {
    for (const std::string name :
         {"plain.gif", "Bild \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC.gif", "\xF0\x9F\x8E\x9E.gif"}) {
        SCOPED_TRACE(name);
        // The length is given because the content holds a zero byte after its six letters; without
        // it the string would end there and the last three bytes would go untested.
        std::string content("GIF89a\0\x01\xFF", 9);
        const FileReadResult result = ReadWholeFile(Write(name, content));
        EXPECT_EQ(to_string(result.Outcome), "read");
        EXPECT_EQ(std::string(result.Bytes.begin(), result.Bytes.end()), content);
    }
}

TEST_F(FileTest, OutcomesWithoutBytes) {
    const std::string missing = Name("missing.gif");
    const std::string empty = Write("empty.gif", "");
    const std::string directory = Name("folder.gif");
    fs::create_directory(directory);
    const std::string fifo = Name("pipe.gif");
    // Nothing ever opens the other end of this pipe, so an open that waited for a writer would
    // hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = Name("huge.gif");
    {
        std::ofstream(huge, std::ios::binary) << "G";
        fs::resize_file(huge, uintmax_t{1} << 31);  // sparse: nothing is written
    }
    const std::string dangling = Name("dangling.gif");
    fs::create_symlink(missing, dangling);

    struct Case {
        const char* name;
        std::string path;
        FileReadOutcome outcome;
        int systemError;  // what a message about the file should quote
    };
    // A link to nothing counts as missing, just like its target, while a path that runs through a
    // regular file is unopenable. The empty file and the FIFO carry error number 0, as there is no
    // system error to quote.
    const Case cases[] = {
        {"missing", missing, FileReadOutcome::Missing, ENOENT},
        {"empty name", "", FileReadOutcome::Missing, ENOENT},
        {"dangling link", dangling, FileReadOutcome::Missing, ENOENT},
        {"under a file", empty + "/x.gif", FileReadOutcome::Unopenable, ENOTDIR},
        {"empty", empty, FileReadOutcome::Empty, 0},
        {"directory", directory, FileReadOutcome::Unopenable, EISDIR},
        {"FIFO: no regular file, and the open must not block", fifo, FileReadOutcome::Unopenable, 0},
        {"2^31 bytes", huge, FileReadOutcome::TooLarge, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileReadResult result = ReadWholeFile(c.path);
        EXPECT_EQ(to_string(result.Outcome), to_string(c.outcome));
        EXPECT_EQ(result.SystemError, c.systemError);
        EXPECT_TRUE(result.Bytes.empty());
    }
}

TEST_F(FileTest, NoReadPermissionIsUnopenable) {
    // Root reads files whatever their mode, so the case only exists for other users.
    if (::geteuid() == 0) GTEST_SKIP() << "running as root";
    const std::string locked = Write("locked.gif", "GIF89a");
    fs::permissions(locked, fs::perms::none);
    const FileReadResult result = ReadWholeFile(locked);
    EXPECT_EQ(to_string(result.Outcome), "unopenable");
    EXPECT_EQ(result.SystemError, EACCES);
}

// A pipe delivers its bytes in pieces of any size; the read goes on to the end of the stream.
TEST_F(FileTest, ReadsAStreamToItsEnd) {
    struct Case {
        const char* name;
        std::string content;
        FileReadOutcome outcome;
    };
    const Case cases[] = {
        {"a few bytes", std::string("GIF89a\0\x01", 8), FileReadOutcome::Read},
        {"more than one read's worth", std::string(200000, 'x'), FileReadOutcome::Read},
        {"nothing", "", FileReadOutcome::Empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // The writer needs a thread of its own: 200000 bytes are more than a pipe holds by
        // default, so writing them before the read would block for good. Closing the write end is
        // what gives the reader its end of stream, also when there is nothing to write.
        std::thread writer([&] {
            for (size_t at = 0; at < c.content.size();) {
                const ssize_t n =
                    ::write(ends[1], c.content.data() + at, std::min<size_t>(777, c.content.size() - at));
                // A failed write ends the loop but still reaches the close, so the reader is not
                // left waiting and the content check reports the loss.
                if (n <= 0) break;
                at += size_t(n);
            }
            ::close(ends[1]);
        });
        const FileReadResult result = ReadToEnd(ends[0]);
        writer.join();
        ::close(ends[0]);
        EXPECT_EQ(to_string(result.Outcome), to_string(c.outcome));
        EXPECT_EQ(std::string(result.Bytes.begin(), result.Bytes.end()), c.content);
    }
    // A directory opens, but reading it is what fails.
    const int folder = ::open(Dir_.c_str(), O_RDONLY);
    ASSERT_GE(folder, 0);
    const FileReadResult result = ReadToEnd(folder);
    ::close(folder);
    EXPECT_EQ(to_string(result.Outcome), "unopenable");
    EXPECT_EQ(result.SystemError, EISDIR);
}

TEST_F(FileTest, FewerBytesThanTheSizeIsAShortRead) {
    // Kernel attribute files announce a page-sized length and deliver a few bytes.
    const std::string attribute = "/sys/devices/system/cpu/online";
    struct stat info {};
    // The announced length follows the system's page size, so the case runs only where that is
    // 4096 bytes.
    if (::stat(attribute.c_str(), &info) != 0 || info.st_size != 4096) GTEST_SKIP() << "no sysfs";
    const FileReadResult result = ReadWholeFile(attribute);
    EXPECT_EQ(to_string(result.Outcome), "short read");
    // The few bytes that did arrive are not handed out, so a caller cannot take a cut-off file for
    // a whole one.
    EXPECT_TRUE(result.Bytes.empty());
}

}  // namespace
}  // namespace quillmere::platform
