// SPDX-License-Identifier: MIT
// A complete host without a screen: containers with memory back-buffers, control sites that
// record what the control asks of them, and a virtual-clock message loop.
#pragma once

#include "host/headless/headless_container.h"
#include "host/headless/headless_site.h"
#include "host/headless/virtual_clock_loop.h"
