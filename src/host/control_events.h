// SPDX-License-Identifier: MIT
// The control's eight events to its container, with their by-reference arguments.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "host/values.h"

namespace quillmere::host {

// Numbered in declaration order.
enum class EventId : int32_t {
    Click = 1,
    MouseDown = 2,
    MouseUp = 3,
    MouseMove = 4,
    LoopsEnded = 5,
    FrameChanged = 6,
    RemoteLoadComplete = 7,
    RemoteLoadFailure = 8,
};
std::string_view to_string(EventId id);

struct MouseArgs {
    int16_t Button = 0;
    int16_t Shift = 0;
    float X = 0;
    float Y = 0;
};
struct FrameChangedArgs {
    int32_t FrameIndex = 0;        // by value
    Bool16 viaTimer = kFalse16;    // by reference; never read back by the control
};
struct RemoteLoadCompleteArgs {
    float gifWidth = 0;            // by value
    float gifHeight = 0;           // by value
    Bool16 Cancel = kFalse16;      // by reference; read back after the event
};

struct ControlEvent {
    EventId Id = EventId::Click;
    std::variant<std::monostate, MouseArgs, FrameChangedArgs, RemoteLoadCompleteArgs> Args;
};

}  // namespace quillmere::host
