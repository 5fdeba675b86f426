// SPDX-License-Identifier: MIT
// Reads arbitrary bytes as a saved property bag; a bag that reads back must write out a form
// that reads back to the same bag and the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "host/property_bag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using quillmere::host::PropertyBag;
    const auto bag = PropertyBag::FromContents(std::span(data, size));
    if (!bag) return 0;
    // Picture heads are rebuilt from the picture, so the first form written may differ from the
    // input; from then on it is fixed.
    const auto written = bag->Contents();
    const auto again = PropertyBag::FromContents(written);
    if (!again || again->Keys() != bag->Keys() || again->Contents() != written) std::abort();
    for (const auto& key : bag->Keys()) {
        if (!again->Contains(key)) std::abort();
        (void)again->ReadInt32(key, 0);
        (void)again->ReadBytes(key, {});
        (void)again->ReadPicture(key, {});
    }
    return 0;
}
