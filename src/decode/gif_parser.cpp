// PLACEHOLDER (owner: control core): the GIF stream parser.
#include "control/ucAniGIF.h"

namespace quillmere {

int32_t ucAniGIF::ParseGIF() { return 0; }

}  // namespace quillmere
