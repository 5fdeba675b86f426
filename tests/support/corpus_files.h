// SPDX-License-Identifier: MIT
// The corpus of GIFs: its tab-separated tables read by column name, and the files it lists,
// read once for every test that walks them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/file.h"

namespace quillmere::testing {

// One line of a table, keyed by the column names of its first line; missing cells are empty.
using TsvRow = std::map<std::string, std::string>;

// Every line after the first; no rows when the file cannot be read.
std::vector<TsvRow> ReadTsv(const std::filesystem::path& path);

const std::filesystem::path& CorpusDir();

struct CorpusFile {
    std::string Name;  // "<source>/<name>.gif", relative to CorpusDir()
    TsvRow Manifest;   // its MANIFEST.tsv row
    TsvRow Summary;    // its _refs/summary.tsv row; empty when there is none
    platform::FileReadOutcome ReadOutcome = platform::FileReadOutcome::Missing;
    std::vector<uint8_t> Bytes;
};

// Every file of MANIFEST.tsv in its order; empty without a corpus.
const std::vector<CorpusFile>& CorpusFiles();

}  // namespace quillmere::testing
