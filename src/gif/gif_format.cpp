// The signature check every reader of GIF bytes makes first.
#include "gif/gif_format.h"

#include "gif/ascii_case.h"

namespace quillmere::gif {

bool IsGifSignature(std::span<const uint8_t> head) {
    if (head.size() < kSignatureLength) return false;
    const std::string_view signature = AsText(head.first(kSignatureLength));
    return EqualsIgnoringAsciiCase(signature, "gif87a") || EqualsIgnoringAsciiCase(signature, "gif89a");
}

}  // namespace quillmere::gif
