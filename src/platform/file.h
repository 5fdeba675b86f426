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
};

// Files larger than 2^31 - 1 bytes are refused (TooLarge): the control's arrays are int32-indexed.
FileReadResult ReadWholeFile(const std::string& utf8Name);

}  // namespace quillmere::platform
