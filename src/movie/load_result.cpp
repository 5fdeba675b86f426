// SPDX-License-Identifier: MIT
// Phrases for the load verdicts.
#include "movie/load_result.h"

namespace quillmere::movie {

// Maps each verdict to a string literal, so the returned view stays valid for the whole run and
// needs no owner.
std::string_view to_string(LoadResult result) {
    switch (result) {
        case LoadResult::Loaded: return "loaded";
        case LoadResult::NoBytes: return "no bytes to load";
        case LoadResult::NoGifSignature: return "no GIF signature";
        case LoadResult::NoImage: return "cut before its first image";
        case LoadResult::ImageWithoutColorTable: return "an image without any colour table";
        case LoadResult::OverMemoryBudget: return "over the memory budget";
        case LoadResult::OverSharedMemoryBudget: return "over the shared memory budget";
        case LoadResult::BuildFailed: return "the frames could not be built";
    }
    // Reached only by a value outside the enumerators, such as 8 cast to LoadResult; without it
    // such a value would run off the end.
    return "unknown";
}

}  // namespace quillmere::movie
