// SPDX-License-Identifier: MIT
// The signature check every reader of GIF bytes makes first.
#include "gif/gif_format.h"

#include "bytes/ascii_case.h"

namespace quillmere::gif {

bool IsGifSignature(std::span<const uint8_t> head) {
    if (head.size() < kSignatureLength) return false;
    const std::string_view signature = bytes::AsText(head.first(kSignatureLength));
    return bytes::EqualsIgnoringAsciiCase(signature, "gif87a") ||
           bytes::EqualsIgnoringAsciiCase(signature, "gif89a");
}

}  // namespace quillmere::gif
