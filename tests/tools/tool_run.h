// SPDX-License-Identifier: MIT
// Runs one of the project's command-line programs and collects its exit status and output.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmere::testing {

struct ToolRun {
    int ExitCode = -1;  // -1 when the program could not be started or did not exit normally
    std::string Out;
    std::string Err;
};

// text as one shell word.
std::string Quoted(const std::string& text);

// Runs the built program with the arguments as the shell splits them (redirections included).
// setup, when given, is shell commands run first in the same shell: "cd DIR && umask 027 &&".
ToolRun RunTool(const std::string& program, const std::string& arguments, const std::string& setup = "");

// A test that runs tools in a folder of its own, made empty before the test and removed after it.
class ToolFolderTest : public ::testing::Test {
protected:
    std::filesystem::path Dir;
    void SetUp() override;
    void TearDown() override;
    // Writes Dir/name and gives its path.
    std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
};

}  // namespace quillmere::testing
