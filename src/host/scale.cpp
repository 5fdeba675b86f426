// PLACEHOLDER (owner: host layer): scale conversions.
#include "host/scale.h"
