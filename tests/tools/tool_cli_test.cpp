// SPDX-License-Identifier: MIT
// The habits every command-line tool of the project shares: help and version, option spellings,
// usage errors, standard input, the system's words for unreadable input, one verdict on a file
// whichever tool loads it, and a README that describes each tool as its help does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/gif_builder.h"
#include "support/corpus_files.h"
#include "tools/tool_run.h"

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;

struct Tool {
    const char* Program;
    int UsageStatus;
    const char* Operand;  // a well-formed operand for the tool, relative to the test's folder
};
const Tool kTools[] = {
    {"quillmere-info", 2, "in.gif"},
    {"quillmere-render", 3, "in.gif --out out"},
    {"quillmere-samples", 2, "new"},
};

std::vector<uint8_t> SmallGif() {
    GifBuilder gif(2, 2);
    gif.GlobalTable({0x000000, 0xFF0000}).Image({0, 0, 2, 2, Pixels({"01", "10"})});
    return gif.Trailer().Bytes();
}

class ToolCli : public ToolFolderTest {
protected:
    void SetUp() override {
        ToolFolderTest::SetUp();
        Write("in.gif", SmallGif());
    }
    // Runs a tool in the test's folder.
    ToolRun Run(const std::string& program, const std::string& arguments) const {
        return RunTool(program, arguments, "cd " + Quoted(Dir.string()) + " &&");
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Help and version win over everything else on the line and touch nothing.
TEST_F(ToolCli, AnswersHelpAndVersionOnStandardOutput) {
    for (const Tool& tool : kTools) {
        for (const std::string asked : {"--help", "-h", "--version"}) {
            SCOPED_TRACE(std::string(tool.Program) + " " + asked);
            const ToolRun run = Run(tool.Program, asked + " " + tool.Operand);
            EXPECT_EQ(run.ExitCode, 0);
            EXPECT_EQ(run.Err, "");
            if (asked == "--version") {
                EXPECT_EQ(run.Out, std::string(tool.Program) + " " + QM_VERSION + "\n");
            } else {
                EXPECT_EQ(run.Out.rfind("usage: " + std::string(tool.Program) + " [OPTION]... ", 0), 0u)
                    << run.Out;
                EXPECT_NE(run.Out.find("--version"), std::string::npos) << run.Out;
                EXPECT_NE(run.Out.find("Exit status: 0"), std::string::npos) << run.Out;
            }
            EXPECT_EQ(Entries(), std::vector<std::string>{"in.gif"});
        }
    }
}

TEST_F(ToolCli, RefusesACommandLineItCannotRunWithAHint) {
    struct Case {
        const char* Name;
        std::string Arguments;  // after the tool's operand
        std::string Problem;
    };
    const Case cases[] = {
        {"unknown option", "--frobnicate", "unknown option '--frobnicate'"},
        {"unknown short option", "-x", "unknown option '-x'"},
        {"a value for an option without one", "--help=yes", "option '--help' takes no value"},
        {"an option without its value", "--max-memory", "option '--max-memory' needs a value (MIB)"},
        {"a second operand", "second.gif", "extra operand 'second.gif'"},
    };
    for (const Tool& tool : kTools) {
        for (const Case& c : cases) {
            if (std::string(tool.Program) == "quillmere-samples" &&
                c.Arguments.find("--max-memory") != std::string::npos) {
                continue;  // the samples tool reads no GIF, and has no budget
            }
            if (std::string(tool.Program) == "quillmere-info" && c.Arguments == "second.gif") {
                continue;  // the info tool reads several files
            }
            SCOPED_TRACE(std::string(tool.Program) + ": " + c.Name);
            const ToolRun run = Run(tool.Program, std::string(tool.Operand) + " " + c.Arguments);
            EXPECT_EQ(run.ExitCode, tool.UsageStatus);
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(run.Err.rfind(std::string(tool.Program) + ": ", 0), 0u) << run.Err;
            EXPECT_NE(run.Err.find(c.Problem), std::string::npos) << run.Err;
            EXPECT_NE(run.Err.find("Try '" + std::string(tool.Program) + " --help' for more information.\n"),
                      std::string::npos)
                << run.Err;
        }
        SCOPED_TRACE(std::string(tool.Program) + ": no operand");
        const ToolRun none = Run(tool.Program, "");
        EXPECT_EQ(none.ExitCode, tool.UsageStatus);
        EXPECT_NE(none.Err.find(": missing "), std::string::npos) << none.Err;
    }
    // "--" ends the options: a file whose name starts with a dash.
    fs::copy_file(Dir / "in.gif", Dir / "-odd.gif");
    EXPECT_EQ(Run("quillmere-info", "-- -odd.gif").ExitCode, 0);
}

TEST_F(ToolCli, TakesAValueAfterAnEqualsSignOrAsTheNextArgument) {
    for (const std::string budget : {"--max-memory 0", "--max-memory=0"}) {
        SCOPED_TRACE(budget);
        const ToolRun info = Run("quillmere-info", "--json " + budget + " in.gif");
        EXPECT_EQ(info.ExitCode, 1);
        EXPECT_NE(info.Out.find("\"Result\": \"over the memory budget\""), std::string::npos) << info.Out;
    }
    // A value may itself start with a dash or hold an equals sign.
    const ToolRun negative = Run("quillmere-render", "in.gif --out=a=b --offset -1,0");
    EXPECT_EQ(negative.ExitCode, 0) << negative.Err;
    EXPECT_TRUE(fs::exists(Dir / "a=b" / "frame-0001.png"));
}

TEST_F(ToolCli, ReadsStandardInputForADash) {
    const ToolRun named = Run("quillmere-info", "--json in.gif");
    const ToolRun piped = Run("quillmere-info", "--json - < in.gif");
    EXPECT_EQ(piped.ExitCode, 0) << piped.Err;
    // The same report, but for the name.
    std::string asNamed = piped.Out;
    const std::string pipedName = "\"File\": \"(standard input)\"";
    ASSERT_EQ(asNamed.find(pipedName), 1u) << piped.Out;
    asNamed.replace(1, pipedName.size(), "\"File\": \"in.gif\"");
    EXPECT_EQ(asNamed, named.Out);
    const ToolRun text = Run("quillmere-info", "- < in.gif");
    EXPECT_EQ(text.Out.rfind("(standard input)\n", 0), 0u) << text.Out;

    const ToolRun rendered = Run("quillmere-render", "--out out - < in.gif");
    EXPECT_EQ(rendered.ExitCode, 0) << rendered.Err;
    EXPECT_TRUE(fs::exists(Dir / "out" / "frame-0001.png"));

    const ToolRun nothing = Run("quillmere-info", "- < /dev/null");
    EXPECT_EQ(nothing.ExitCode, 1);
    EXPECT_EQ(nothing.Out, "");
    EXPECT_EQ(nothing.Err,
              "quillmere-info: (standard input): not a GIF the control shows (no bytes to load)\n");
}

// What cannot be read is said in the system's words, with the status for unreadable input.
TEST_F(ToolCli, SaysWhyTheInputCannotBeRead) {
    fs::create_directory(Dir / "folder.gif");
    Write("locked.gif", SmallGif());
    fs::permissions(Dir / "locked.gif", fs::perms::none);
    struct Case {
        const char* Name;
        std::string Operand;
        std::string Words;
    };
    std::vector<Case> cases = {
        {"missing", "none.gif", "none.gif: No such file or directory"},
        {"a folder", "folder.gif", "folder.gif: Is a directory"},
        {"below a file", "in.gif/x.gif", "in.gif/x.gif: Not a directory"},
        {"standard input a folder", "- < .", "(standard input): Is a directory"},
    };
    // Root reads files whatever their mode.
    if (::geteuid() != 0) {
        cases.push_back({"no read permission", "locked.gif", "locked.gif: Permission denied"});
    }
    for (const Case& c : cases) {
        for (const auto& [program, options] :
             {std::pair{"quillmere-info", ""}, std::pair{"quillmere-render", "--out out"}}) {
            SCOPED_TRACE(std::string(program) + ": " + c.Name);
            const ToolRun run = Run(program, std::string(options) + " " + c.Operand);
            EXPECT_EQ(run.ExitCode, 2);
            EXPECT_EQ(run.Err, std::string(program) + ": " + c.Words + "\n");
            EXPECT_FALSE(fs::exists(Dir / "out"));
        }
    }
    fs::permissions(Dir / "locked.gif", fs::perms::owner_all);
}

// Both tools load a file by the same step under the same budget: info exits 1 exactly where the
// renderer does, with the same reason, taken from the control's own verdict on the load, and
// both say it on standard error under their own name. Info's JSON verdict stays on standard output.
TEST_F(ToolCli, GivesOneVerdictOnAFileWhicheverToolLoadsIt) {
    GifBuilder cut(4, 4);
    cut.GlobalTable({0x000000, 0xFFFFFF});
    GifBuilder noTable(2, 2);
    noTable.Image({0, 0, 2, 2, Pixels({"01", "10"})});
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::string Options;
        const char* Reason;  // empty: the file loads
    };
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    const Case cases[] = {
        {"a GIF", SmallGif(), "", ""},
        {"no GIF signature", png, "", "no GIF signature"},
        {"no image", cut.Bytes(), "", "cut before its first image"},
        {"no colour table", noTable.Trailer().Bytes(), "", "an image without any colour table"},
        {"over the budget", SmallGif(), "--max-memory 0", "over the memory budget"},
        {"empty", {}, "", "no bytes to load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Write("case.gif", c.Bytes);
        const ToolRun info = Run("quillmere-info", c.Options + " case.gif");
        const ToolRun json = Run("quillmere-info", c.Options + " --json case.gif");
        const ToolRun render = Run("quillmere-render", c.Options + " case.gif --out out");
        fs::remove_all(Dir / "out");
        const std::string reason = c.Reason;
        EXPECT_EQ(info.ExitCode, reason.empty() ? 0 : 1) << info.Err;
        EXPECT_EQ(json.ExitCode, reason.empty() ? 0 : 1) << json.Err;
        EXPECT_EQ(render.ExitCode, reason.empty() ? 0 : 1) << render.Err;
        EXPECT_NE(json.Out.find(std::string("\"Loaded\": ") + (reason.empty() ? "true" : "false")),
                  std::string::npos)
            << json.Out;
        if (reason.empty()) {
            for (const ToolRun* run : {&info, &json, &render}) EXPECT_EQ(run->Err, "");
            continue;
        }
        const std::string verdict = "case.gif: not a GIF the control shows (" + reason + ")\n";
        EXPECT_EQ(info.Out, "");
        EXPECT_EQ(info.Err, "quillmere-info: " + verdict);
        EXPECT_EQ(json.Err, "quillmere-info: " + verdict);
        EXPECT_NE(json.Out.find("\"Result\": \"" + reason + "\""), std::string::npos) << json.Out;
        EXPECT_EQ(render.Err, "quillmere-render: " + verdict);
    }
}

// A file whose bytes end before its trailer loads with the frames it holds; both tools say it was
// cut short, on standard error, and info's JSON says it too. A file that ends in a stray byte is
// not cut short: it is whole, with something after its last block.
TEST_F(ToolCli, WarnsOfAFileCutBeforeItsTrailer) {
    GifBuilder gif(2, 2);
    gif.GlobalTable({0x000000, 0xFF0000}).Loop(0);
    for (int frame = 0; frame < 7; ++frame) {
        gif.Control({1, 5, std::nullopt}).Image({0, 0, 2, 2, Pixels({"01", frame % 2 ? "11" : "10"})});
    }
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        bool CutShort;
    };
    const Case cases[] = {
        {"whole", GifBuilder(gif).Trailer().Bytes(), false},
        {"cut inside the eighth frame's graphic control", GifBuilder(gif).Raw({0x21, 0xF9, 0x04}).Bytes(),
         true},
        {"cut right before the trailer", gif.Bytes(), true},
        {"a stray byte after the last frame", GifBuilder(gif).Raw({0x42}).Bytes(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Write("case.gif", c.Bytes);
        const ToolRun info = Run("quillmere-info", "case.gif");
        const ToolRun json = Run("quillmere-info", "--json case.gif");
        const ToolRun render = Run("quillmere-render", "case.gif --out out");
        const std::string warning =
            c.CutShort ? "case.gif: warning: cut short (the file ends before its trailer): 7 frames read\n"
                       : "";
        EXPECT_EQ(info.ExitCode, 0);
        EXPECT_EQ(info.Err, c.CutShort ? "quillmere-info: " + warning : "");
        EXPECT_NE(info.Out.find("  frames  7\n"), std::string::npos) << info.Out;
        EXPECT_EQ(json.ExitCode, 0);
        EXPECT_EQ(json.Err, info.Err);
        EXPECT_NE(json.Out.find(std::string("\"Truncated\": ") + (c.CutShort ? "true" : "false")),
                  std::string::npos)
            << json.Out;
        EXPECT_NE(json.Out.find("\"FrameCount\": 7"), std::string::npos) << json.Out;
        EXPECT_EQ(render.ExitCode, 0);
        EXPECT_EQ(render.Err, c.CutShort ? "quillmere-render: " + warning : "");
        EXPECT_TRUE(fs::exists(Dir / "out" / "frame-0007.png"));
        fs::remove_all(Dir / "out");
    }
}

// The exit statuses a description lists, from "Exit status" to the end of its sentence.
std::set<std::string> ExitStatuses(const std::string& text) {
    const size_t from = text.find("Exit status");
    if (from == std::string::npos) return {};
    const std::string sentence = text.substr(from, text.find('.', from) - from);
    std::set<std::string> statuses;
    const std::regex status(R"((?:status:? |, )(\d)\b)");
    for (std::sregex_iterator m(sentence.begin(), sentence.end(), status), end; m != end; ++m) {
        statuses.insert((*m)[1]);
    }
    return statuses;
}

// Each tool's entry in the README has the synopsis of its help, a row for every option of its
// help with the default the help states, and the same exit statuses.
TEST_F(ToolCli, TheReadmeDescribesEachToolAsItsHelpDoes) {
    std::ifstream in(QM_README);
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(readme.empty()) << QM_README;
    const std::regex optionLine(R"(  (--[a-z-]+(?: [^ ]+)?)  +(.*))");
    const std::regex statedDefault(R"(\(default ([^):]+)|(\S+) \S+ \(default\))");
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.Program);
        const std::string help = Run(tool.Program, "--help").Out;
        const std::string usage = "usage: ";
        ASSERT_EQ(help.rfind(usage, 0), 0u) << help;
        const std::string synopsis = help.substr(usage.size(), help.find('\n') - usage.size());
        const size_t entry = readme.find("- `" + synopsis + "`");
        ASSERT_NE(entry, std::string::npos) << "no entry for " << synopsis;
        const std::string section =
            readme.substr(entry, std::min(readme.find("\n- `", entry), readme.find("\n## ", entry)) - entry);

        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) {
            std::smatch option;
            if (!std::regex_match(line, option, optionLine) || option[1] == "--version") continue;
            SCOPED_TRACE(option[1].str());
            // The table row that names the option (one row may name two), and its second cell.
            std::string value;
            bool found = false;
            std::istringstream rows(section);
            for (std::string row; !found && std::getline(rows, row);) {
                row.erase(0, row.find_first_not_of(' '));
                found = row.rfind("| ", 0) == 0 && row.find("`" + option[1].str() + "`") != std::string::npos;
                if (found) value = row.substr(row.find('|', 1) + 1);
            }
            ASSERT_TRUE(found) << "no row in the README's table";
            std::smatch stated;
            const std::string description = option[2];
            if (!std::regex_search(description, stated, statedDefault)) continue;
            value.erase(value.find('|'));
            std::erase(value, '`');
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of(' ') + 1);
            EXPECT_EQ(value, stated[1].matched ? stated[1].str() : stated[2].str());
        }
        EXPECT_EQ(ExitStatuses(section), ExitStatuses(help));
        EXPECT_FALSE(ExitStatuses(help).empty());
    }
}

// A 44-byte file of one 65535 x 1321 image low on a 65535 x 66601 screen: the control holds the
// image alone and loads it; the renderer draws it small, and at the screen's size says that the
// drawing, not the file, is over the budget.
TEST_F(ToolCli, LoadsAHugeScreenOfOneImageAndDrawsItSmall) {
    const fs::path bomb = CorpusDir() / "pillow" / "decompression_bomb.gif";
    if (!fs::exists(bomb)) GTEST_SKIP() << "no corpus at " << CorpusDir();
    const std::string file = Quoted(bomb.string());
    const ToolRun info = Run("quillmere-info", file);
    EXPECT_EQ(info.ExitCode, 0) << info.Out;
    const ToolRun small = Run("quillmere-render", file + " --size 64x64 --out small");
    EXPECT_EQ(small.ExitCode, 0) << small.Err;
    EXPECT_TRUE(fs::exists(Dir / "small" / "frame-0001.png"));
    const ToolRun full = Run("quillmere-render", file + " --out full");
    EXPECT_EQ(full.ExitCode, 2);
    EXPECT_NE(full.Err.find("drawing it at 65535 x 66601 px takes"), std::string::npos) << full.Err;
    EXPECT_NE(full.Err.find("over the memory budget of 512 MiB"), std::string::npos) << full.Err;
    EXPECT_FALSE(fs::exists(Dir / "full"));
}

}  // namespace
}  // namespace quillmere::testing
