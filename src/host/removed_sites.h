// SPDX-License-Identifier: MIT
// Sites whose control was removed while a call into it was still running, kept until it is free.
#pragma once

#include <memory>
#include <vector>

#include "host/control_site.h"

namespace quillmere::host {

class RemovedSites {
public:
    void Keep(std::unique_ptr<ControlSite> site) { Sites_.push_back(std::move(site)); }
    // Takes over every site other keeps.
    void Adopt(RemovedSites&& other);
    ControlSite* Find(const WindowlessControl& control) const;
    // Destroys the kept sites that no call is using; nothing while a timer callback runs, since
    // a callback cannot be traced to its control.
    void Sweep(bool timerCallbackRunning);
    bool Empty() const { return Sites_.empty(); }
    void Clear() { Sites_.clear(); }

private:
    std::vector<std::unique_ptr<ControlSite>> Sites_;
};

}  // namespace quillmere::host
