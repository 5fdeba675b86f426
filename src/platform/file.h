// SPDX-License-Identifier: MIT
// Reads a whole file by name (UTF-8 names of any characters).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::platform {

enum class FileReadOutcome { Read, Missing, Unopenable, Empty, ShortRead, TooLarge };

std::string_view to_string(FileReadOutcome outcome);

struct FileReadResult {
    FileReadOutcome Outcome = FileReadOutcome::Missing;
    std::vector<uint8_t> Bytes;  // the whole file when Outcome is Read, else empty
    int SystemError = 0;         // the errno behind the outcome; 0 for Read, Empty and a FIFO
};

// Files larger than 2^31 - 1 bytes are refused (TooLarge): the control's arrays are int32-indexed.
// Only regular files are read; a directory is Unopenable with EISDIR.
FileReadResult ReadWholeFile(const std::string& utf8Name);

// Reads an open descriptor (a pipe, a terminal, a file) up to its end, with the same size limit.
FileReadResult ReadToEnd(int fd);

}  // namespace quillmere::platform
