// SPDX-License-Identifier: MIT
// Whether this program runs under AddressSanitizer, whose shadow memory makes a process's peak
// resident size say nothing of what the code holds.
#pragma once

namespace quillmere::testing {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

}  // namespace quillmere::testing
