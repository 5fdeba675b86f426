// SPDX-License-Identifier: MIT
// The corpus of GIFs: its tab-separated tables read by column name, and the files it lists,
// read once for every test that walks them.
#include "support/corpus_files.h"

#include <fstream>
#include <sstream>

namespace quillmere::testing {
namespace {

// Turns the corpus tables into rows keyed by column name and joins them with the contents of the
// listed GIFs. CorpusFiles first indexes the summary table by its file column, then walks the
// manifest, attaching the matching summary row and reading each file from disk. The result lives
// in a function-local static, so the disk is read on the first call and later calls share the same
// list.
std::vector<std::string> SplitCells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    // getline yields no cell after a final tab, so "a\t" would otherwise give one cell instead of
    // two.
    if (!line.empty() && line.back() == '\t') cells.emplace_back();
    return cells;
}

}  // namespace

std::vector<TsvRow> ReadTsv(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<TsvRow> rows;
    std::string line;
    if (!std::getline(in, line)) return rows;
    const std::vector<std::string> header = SplitCells(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = SplitCells(line);
        TsvRow row;
        for (size_t i = 0; i < header.size(); ++i) row[header[i]] = i < cells.size() ? cells[i] : "";
        rows.push_back(std::move(row));
    }
    return rows;
}

const std::filesystem::path& CorpusDir() {
    static const std::filesystem::path dir = QM_CORPUS_DIR;
    return dir;
}

const std::vector<CorpusFile>& CorpusFiles() {
    static const std::vector<CorpusFile> files = [] {
        std::vector<CorpusFile> all;
        std::map<std::string, TsvRow> summary;
        for (TsvRow& r : ReadTsv(CorpusDir() / "_refs" / "summary.tsv")) {
            summary[r["file"]] = std::move(r);
        }
        for (TsvRow& m : ReadTsv(CorpusDir() / "MANIFEST.tsv")) {
            // Indexing with [] inserts an empty row for a name the summary lacks, so the lookup
            // cannot fail.
            CorpusFile f{m["file"], m, summary[m["file"]], {}, {}};
            auto read = platform::ReadWholeFile((CorpusDir() / f.Name).string());
            // An unreadable file stays in the list with its outcome, leaving the tests to judge
            // it.
            f.ReadOutcome = read.Outcome;
            f.Bytes = std::move(read.Bytes);
            all.push_back(std::move(f));
        }
        return all;
    }();
    return files;
}

}  // namespace quillmere::testing
