// Reads the corpus's tab-separated tables (MANIFEST.tsv, _refs/summary.tsv) by column name.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quillmere::testing {

// One line of a table, keyed by the column names of its first line; missing cells are empty.
using TsvRow = std::map<std::string, std::string>;

// Every line after the first; no rows when the file cannot be read.
std::vector<TsvRow> ReadTsv(const std::filesystem::path& path);

}  // namespace quillmere::testing
