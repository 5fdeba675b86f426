// Reads the corpus's tab-separated tables (MANIFEST.tsv, _refs/summary.tsv) by column name.
#include "tools/corpus_tables.h"

#include <fstream>
#include <sstream>

namespace quillmere::testing {
namespace {

// Splits each line into cells and pairs them by position with the cells of the first line, so
// callers look values up by column name.
std::vector<std::string> SplitCells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    // getline yields nothing after a final tab, so "a\t" would give one cell; this adds the empty
    // second one.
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
        // Cells beyond the header are dropped; of two columns with the same name, the later one
        // wins.
        for (size_t i = 0; i < header.size(); ++i) row[header[i]] = i < cells.size() ? cells[i] : "";
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace quillmere::testing
