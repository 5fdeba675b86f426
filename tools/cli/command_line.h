// SPDX-License-Identifier: MIT
// The command line every tool reads the same way: long options as `--name value` or
// `--name=value`, operands anywhere, `--` before operands that start with a dash, `-h`/`--help`
// and `--version`.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere::tools {

struct OptionSpec {
    std::string_view Name;       // "--out"
    std::string_view ValueName;  // "DIR"; empty for an option that takes no value
    std::string_view Help;       // one line for the usage text
    std::string_view Short = {};  // "-o", the same option; empty: none
};

struct ToolSpec {
    std::string_view Program;  // "quillmere-render"
    std::string_view Operand;  // "FILE": the tool takes exactly one; empty: it takes none
    std::string_view Summary;  // what the tool does, for the usage text
    std::span<const OptionSpec> Options;
    std::string_view Details;  // the usage text's closing paragraph: operands, exit statuses
    int UsageStatus = 2;       // exit status of a command line the tool cannot run
    bool ManyOperands = false;  // it takes one or more (Operand then reads "FILE...")
};

// The options as given: the last of a repeated option counts.
class Arguments {
public:
    bool Has(std::string_view name) const;
    std::optional<std::string_view> Value(std::string_view name) const;
    // The first operand; every one in the order given.
    const std::string& Operand() const { return Operands_.front(); }
    const std::vector<std::string>& Operands() const { return Operands_; }

private:
    friend struct CommandLine;
    std::vector<std::pair<std::string_view, std::string_view>> Given_;
    std::vector<std::string> Operands_ = {std::string()};
};

struct CommandLine {
    // Reads argv. `--help` and `-h` print the usage on stdout, `--version` the version; a command
    // line the tool cannot run prints what is wrong on stderr. In those cases Exit holds the
    // status to end with, otherwise Args holds the options.
    static CommandLine Read(const ToolSpec& tool, int argc, char** argv);

    std::optional<int> Exit;
    Arguments Args;
};

// Reports a problem found in an option's value (BadValue) the way the command line's own
// problems are reported, and gives the tool's usage status.
int UsageError(const ToolSpec& tool, std::string_view problem);
// "bad value for --mirror: 4".
std::string BadValue(std::string_view option, std::string_view value);

// Reports what ended the run ("quillmere-info: a.gif: Is a directory") and gives status.
int Failure(const ToolSpec& tool, int status, std::string_view problem);

// Reports something the user should know about a run that goes on ("quillmere-info: a.gif:
// warning: ...").
void Warning(const ToolSpec& tool, std::string_view text);

// The full usage text, ending with a newline.
std::string UsageText(const ToolSpec& tool);

}  // namespace quillmere::tools
