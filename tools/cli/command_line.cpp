// SPDX-License-Identifier: MIT
// Reads a tool's command line and writes its usage text.
#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>

namespace quillmere::tools {
namespace {

// Turns argv into a CommandLine and writes the usage, version and problem texts that go with it.
// CommandLine::Read walks the arguments once, looks each option up with Find, and either gathers
// values and operands in Args or sets Exit and stops at the first problem, help or version
// request. The specs kHelp and kVersion are recognised by address, so they have to stay single
// objects. Usage text and version go to stdout, while problems and warnings go to stderr.
constexpr OptionSpec kHelp{"--help", "", "print this help and exit"};
constexpr std::string_view kHelpShort = "-h";
constexpr OptionSpec kVersion{"--version", "", "print the version and exit"};

// The tool's own options are tried before the built-in two, and the result points at the spec
// itself, not a copy, because Read and Label compare it with &kHelp. "-h" is not found here: kHelp
// has no Short, so Read tests for it first.
const OptionSpec* Find(const ToolSpec& tool, std::string_view name) {
    for (const OptionSpec& option : tool.Options) {
        if (option.Name == name || (!option.Short.empty() && option.Short == name)) return &option;
    }
    for (const OptionSpec* option : {&kHelp, &kVersion}) {
        if (option->Name == name) return option;
    }
    return nullptr;
}

std::string Label(const OptionSpec& option) {
    const std::string_view shortName = &option == &kHelp ? kHelpShort : option.Short;
    std::string label = shortName.empty() ? std::string(option.Name)
                                          : std::string(shortName) + ", " + std::string(option.Name);
    if (!option.ValueName.empty()) label += " " + std::string(option.ValueName);
    return label;
}

}  // namespace

bool Arguments::Has(std::string_view name) const { return Value(name).has_value(); }

std::optional<std::string_view> Arguments::Value(std::string_view name) const {
    // Searching from the back makes the last one count: after "--out a --out b" this finds b.
    // Names are matched against the long form Read stores, so ask for "--out" even if the user
    // typed "-o".
    const auto last =
        std::find_if(Given_.rbegin(), Given_.rend(), [&](const auto& given) { return given.first == name; });
    if (last == Given_.rend()) return std::nullopt;
    // An option that takes no value gives an empty view here, not nullopt, which is what lets Has
    // work for it.
    return last->second;
}

std::string UsageText(const ToolSpec& tool) {
    std::string text = "usage: " + std::string(tool.Program) + " [OPTION]...";
    if (!tool.Operand.empty()) text += " " + std::string(tool.Operand);
    text += "\n" + std::string(tool.Summary) + "\n\n";
    size_t width = 0;
    std::vector<const OptionSpec*> all;
    for (const OptionSpec& option : tool.Options) all.push_back(&option);
    all.push_back(&kHelp);
    all.push_back(&kVersion);
    // The widest label sets the help column, so all labels are measured before a line is written.
    // With "-h, --help" (10) as the widest, "--version" (9) gets 3 spaces and the widest itself 2.
    for (const OptionSpec* option : all) width = std::max(width, Label(*option).size());
    for (const OptionSpec* option : all) {
        const std::string label = Label(*option);
        text += "  " + label + std::string(width - label.size() + 2, ' ') + std::string(option->Help) + "\n";
    }
    if (!tool.Details.empty()) text += "\n" + std::string(tool.Details) + "\n";
    return text;
}

int UsageError(const ToolSpec& tool, std::string_view problem) {
    // A string_view need not end in a zero byte, so each is printed with its length.
    std::fprintf(stderr, "%.*s: %.*s\nTry '%.*s --help' for more information.\n",
                 static_cast<int>(tool.Program.size()), tool.Program.data(), static_cast<int>(problem.size()),
                 problem.data(), static_cast<int>(tool.Program.size()), tool.Program.data());
    return tool.UsageStatus;
}

std::string BadValue(std::string_view option, std::string_view value) {
    return "bad value for " + std::string(option) + ": " + std::string(value);
}

int Failure(const ToolSpec& tool, int status, std::string_view problem) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(tool.Program.size()), tool.Program.data(),
                 static_cast<int>(problem.size()), problem.data());
    return status;
}

void Warning(const ToolSpec& tool, std::string_view text) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(tool.Program.size()), tool.Program.data(),
                 static_cast<int>(text.size()), text.data());
}

CommandLine CommandLine::Read(const ToolSpec& tool, int argc, char** argv) {
    CommandLine line;
    Arguments& args = line.Args;
    bool haveOperand = false;
    bool optionsEnded = false;
    const auto fail = [&](const std::string& problem) {
        line.Exit = UsageError(tool, problem);
        return line;
    };
    for (int i = 1; i < argc; ++i) {
        // Values are kept as views into argv, so argv must outlive the Arguments; operands are
        // copied into strings.
        const std::string_view arg = argv[i];
        // A lone "-" is an operand: standard input or output.
        if (optionsEnded || !arg.starts_with("-") || arg == "-") {
            if ((haveOperand && !tool.ManyOperands) || tool.Operand.empty()) {
                return fail("extra operand '" + std::string(arg) + "'");
            }
            if (haveOperand) {
                args.Operands_.emplace_back(arg);
            } else {
                // Operands_ starts with one empty string so that Operand() has something to
                // return. The first operand replaces it; appending would leave an empty entry in
                // front.
                args.Operands_.front() = arg;
            }
            haveOperand = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t equals = arg.find('=');
        // Without "=", equals is npos and the name is the whole argument.
        const std::string_view name = arg.substr(0, equals);
        // A short option stands alone: "-o FILE", never "-oFILE" or "-o=FILE".
        const OptionSpec* option = arg == kHelpShort       ? &kHelp
                                   : arg.starts_with("--") ? Find(tool, name)
                                   : equals == std::string_view::npos ? Find(tool, arg)
                                                           : nullptr;
        if (!option) return fail("unknown option '" + std::string(name) + "'");
        // Tested before help and version are acted on, so "--help=x" is an error.
        if (option->ValueName.empty() && equals != std::string_view::npos) {
            return fail("option '" + std::string(name) + "' takes no value");
        }
        // Help ends the reading at once: a mistake after it goes unreported, one before it has
        // already failed.
        if (option == &kHelp) {
            std::fputs(UsageText(tool).c_str(), stdout);
            line.Exit = 0;
            return line;
        }
        if (option == &kVersion) {
            std::printf("%.*s %s\n", static_cast<int>(tool.Program.size()), tool.Program.data(), QM_VERSION);
            line.Exit = 0;
            return line;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (!option->ValueName.empty()) {
            if (i + 1 == argc) {
                return fail("option '" + std::string(name) + "' needs a value (" +
                            std::string(option->ValueName) + ")");
            }
            // The next argument is taken whatever it looks like, so a value may start with a dash,
            // as in "--name -1".
            value = argv[++i];
        }
        args.Given_.emplace_back(option->Name, value);
    }
    // Checked only after the loop, so that help and version work without an operand.
    if (!haveOperand && !tool.Operand.empty()) return fail("missing " + std::string(tool.Operand));
    return line;
}

}  // namespace quillmere::tools
