// Huge-page advice for the aligned interior of a buffer.
#include "platform/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace quillmere::platform {

// Rounds the start up and the end down to 2 MiB bounds, so the advice covers only whole huge pages
// within the buffer.
void AdviseHugePages(void* data, size_t bytes) {
    constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    if (bytes < kHugePageBytes || begin > UINTPTR_MAX - bytes) return;
    const uintptr_t first = (begin + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t last = (begin + bytes) & ~(kHugePageBytes - 1);
    // 2 MiB starting at address 1 MiB gives first = last = 2 MiB: nothing to advise.
    if (first >= last) return;
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace quillmere::platform
