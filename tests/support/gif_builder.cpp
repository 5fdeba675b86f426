// PLACEHOLDER (owner: picture loader): GIF builder for tests.
#include "support/gif_builder.h"
