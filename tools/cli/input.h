// SPDX-License-Identifier: MIT
// The GIF a tool reads: a file named on the command line, or standard input for "-".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere::tools {

struct Input {
    std::string Name;            // for messages: the file's name, or "(standard input)"
    std::vector<uint8_t> Bytes;  // empty for an empty file, which the load then refuses
    std::string Problem;         // why nothing could be read, as the system says it; empty when read
};

Input ReadInput(const std::string& operand);

}  // namespace quillmere::tools
