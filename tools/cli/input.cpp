// SPDX-License-Identifier: MIT
// Reads a tool's input and says, in the system's words, why it could not.
#include "cli/input.h"

#include <unistd.h>

#include <cstring>

#include "platform/file.h"

namespace quillmere::tools {

// Reads the operand's bytes from a file or standard input, and turns an outcome other than Read or
// Empty into a Problem text for the caller to report.
Input ReadInput(const std::string& operand) {
    using platform::FileReadOutcome;
    const bool standardInput = operand == "-";
    platform::FileReadResult file =
        standardInput ? platform::ReadToEnd(STDIN_FILENO) : platform::ReadWholeFile(operand);
    Input input{standardInput ? "(standard input)" : operand, std::move(file.Bytes), {}};
    if (file.Outcome == FileReadOutcome::Read || file.Outcome == FileReadOutcome::Empty) return input;
    // A system error number gives the most exact reason, so it is used first; the fixed texts
    // cover failures that come without one.
    if (file.SystemError != 0) {
        input.Problem = std::strerror(file.SystemError);
    } else if (file.Outcome == FileReadOutcome::Unopenable) {
        input.Problem = "not a regular file (give it as standard input: -)";
    } else {
        input.Problem = "the file changed size while it was read";
    }
    return input;
}

}  // namespace quillmere::tools
