// SPDX-License-Identifier: MIT
// Why the last load ended as it did: the control's own verdict, which the tools print.
#pragma once

#include <string_view>

namespace quillmere::movie {

enum class LoadResult {
    Loaded,
    NoBytes,                 // nothing to load: no file, an empty one, or an empty array
    NoGifSignature,          // the bytes do not start with GIF87a or GIF89a
    NoImage,                 // the data ends before its first image
    ImageWithoutColorTable,  // an image with neither a local nor a global colour table
    OverMemoryBudget,        // what the load would hold exceeds the control's memory budget
    OverSharedMemoryBudget,  // it fits the control's budget, not what the shared one has left
    BuildFailed,             // a surface could not be created or the first frame not built
};

// A short phrase for messages, e.g. "over the memory budget".
std::string_view to_string(LoadResult result);

}  // namespace quillmere::movie
