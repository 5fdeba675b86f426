// PLACEHOLDER (owner: control core): the load pipeline.
#include "control/ucAniGIF.h"

namespace quillmere {

int32_t ucAniGIF::LoadGIF() { return 0; }
void ucAniGIF::ResetGIF() {}
void ucAniGIF::CopyToGifBytes(std::span<const uint8_t>, size_t) {}
void ucAniGIF::SetAnimatedGIF(const PictureRef&) {}
Bool16 ucAniGIF::LoadAnimatedGIF_File(std::string) { return host::kFalse16; }
Bool16 ucAniGIF::LoadAnimatedGIF_Array(std::span<const uint8_t>, int32_t) { return host::kFalse16; }
bool IsSingleByteText(std::u16string_view) { return true; }

}  // namespace quillmere
