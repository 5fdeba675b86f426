// PLACEHOLDER (owner: host layer): window timers.
#include "platform/timer.h"
