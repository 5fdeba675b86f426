// Copies the bytes a reader walks into their own buffer a stretch ahead of the reads, so that a
// large file is copied and walked in one trip through memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "decode/frame_decode_workers.h"
#include "platform/huge_pages.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmere::decode {

// Copies count bytes. The destination of a large copy is not read again soon, so where the
// processor has them, stores that bypass the cache keep it for the source, which the walk reads
// next; they also save reading each destination line in before it is overwritten.
inline void StreamingCopy(uint8_t* to, const uint8_t* from, size_t count) {
#if defined(__SSE2__)
    constexpr size_t kVector = 16;
    // A single stream of loads keeps too few lines in flight to fill the memory bus by itself.
    constexpr size_t kPrefetchAheadBytes = 512;
    const size_t misalignment = reinterpret_cast<uintptr_t>(to) % kVector;
    const size_t head = std::min(count, misalignment == 0 ? 0 : kVector - misalignment);
    std::memcpy(to, from, head);
    to += head;
    from += head;
    count -= head;
    for (; count >= 4 * kVector; count -= 4 * kVector, to += 4 * kVector, from += 4 * kVector) {
        if (count >= kPrefetchAheadBytes + 4 * kVector) {
            _mm_prefetch(reinterpret_cast<const char*>(from + kPrefetchAheadBytes), _MM_HINT_NTA);
        }
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + kVector));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * kVector));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * kVector));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + kVector), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 2 * kVector), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 3 * kVector), d);
    }
    // Streamed stores are ordered with later ones only after a fence.
    _mm_sfence();
#endif
    std::memcpy(to, from, count);
}

// Makes target a copy of source, in order, as Through is called with growing counts. A target
// that holds at least as many bytes already (a reload while the last file is still held) is
// overwritten in place; any other is emptied and given room for all of them, a buffer too small
// being given back first so that the old and the new one are never held together. The
// constructor throws std::bad_alloc when that room cannot be had.
class CopyAhead {
public:
    // A new buffer is faulted in ahead of the copy on up to faultWorkers threads.
    CopyAhead(std::vector<uint8_t>& target, std::span<const uint8_t> source, size_t faultWorkers = 1)
        : Target(target), Source(source), InPlace(target.size() >= source.size()) {
        if (InPlace) {
            Target.resize(Source.size());
            return;
        }
        if (Target.capacity() < Source.size()) {
            std::vector<uint8_t>().swap(Target);
            Target.reserve(Source.size());
            // The new room is not touched yet: the copy then faults in 2 MiB at a time, and the
            // threads fault it in ahead of the copy.
            platform::AdviseHugePages(Target.data(), Target.capacity());
            Faulting = StartFaultingIn({Target.data(), Target.capacity()}, faultWorkers);
        }
        Target.clear();
    }
    CopyAhead(const CopyAhead&) = delete;
    CopyAhead& operator=(const CopyAhead&) = delete;

    size_t Copied() const { return Done; }

    // Copies the bytes before index count (at most the source's size) that are not copied yet.
    void Through(size_t count) {
        count = std::min(count, Source.size());
        if (count <= Done) return;
        if (InPlace) {
            StreamingCopy(Target.data() + Done, Source.data() + Done, count - Done);
        } else {
            Target.insert(Target.end(), Source.begin() + static_cast<ptrdiff_t>(Done),
                          Source.begin() + static_cast<ptrdiff_t>(count));
        }
        Done = count;
    }

private:
    std::vector<uint8_t>& Target;
    std::span<const uint8_t> Source;
    bool InPlace;
    size_t Done = 0;
    std::unique_ptr<FrameDecodeWorkers> Faulting;
};

}  // namespace quillmere::decode
