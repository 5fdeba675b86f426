// SPDX-License-Identifier: MIT
// Runs one of the project's command-line programs and collects its exit status and output.
#include "tools/tool_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillmere::testing {

// Makes one shell word of any text. A quote inside closes the string, adds an escaped quote and
// reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The shell sees setup and arguments as they are, so callers may redirect input but must quote
// paths themselves, and a setup command must end with its own "&&".
ToolRun RunTool(const std::string& program, const std::string& arguments, const std::string& setup) {
    namespace fs = std::filesystem;
    const fs::path errFile =
        fs::temp_directory_path() / (program + "-" + std::to_string(::getpid()) + ".err");
    // The pipe carries standard output only, so the tool's errors go to a file.
    const std::string command = setup + " " + Quoted((fs::path(QM_TOOLS_DIR) / program).string()) +
                                " " + arguments + " 2>" + Quoted(errFile.string());
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.Out.append(buffer, n);
    // Waits for the command to end, so the error file is complete before it is read.
    const int status = ::pclose(pipe);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    run.Err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    fs::remove(errFile);
    return run;
}

void ToolFolderTest::SetUp() {
    // Test name and process id keep tests that run side by side in separate folders.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = std::filesystem::path(::testing::TempDir()) /
          (std::string(test->test_suite_name()) + "_" + test->name() + "_" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left.
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
}

void ToolFolderTest::TearDown() { std::filesystem::remove_all(Dir); }

std::filesystem::path ToolFolderTest::Write(const std::string& name,
                                            const std::vector<uint8_t>& bytes) const {
    const std::filesystem::path path = Dir / name;
    // The temporary stream closes with this statement, so the bytes are written out before a tool
    // opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace quillmere::testing
