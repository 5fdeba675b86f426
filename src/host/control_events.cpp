// SPDX-License-Identifier: MIT
// Names of the control's events, for records and failure messages.
#include "host/control_events.h"

namespace quillmere::host {

// Maps an event number to a string literal, so the returned view stays valid for the whole run.
// The switch has no default: a number outside 1 to 8 drops to the final return.
std::string_view to_string(EventId id) {
    switch (id) {
        case EventId::Click: return "Click";
        case EventId::MouseDown: return "MouseDown";
        case EventId::MouseUp: return "MouseUp";
        case EventId::MouseMove: return "MouseMove";
        case EventId::LoopsEnded: return "LoopsEnded";
        case EventId::FrameChanged: return "FrameChanged";
        case EventId::RemoteLoadComplete: return "RemoteLoadComplete";
        case EventId::RemoteLoadFailure: return "RemoteLoadFailure";
    }
    return "UnknownEvent";
}

}  // namespace quillmere::host
