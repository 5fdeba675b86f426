// SPDX-License-Identifier: MIT
// Keeps removed sites alive until no call into their control is on the stack.
#include "host/removed_sites.h"

namespace quillmere::host {

ControlSite* RemovedSites::Find(const WindowlessControl& control) const {
    for (const auto& site : Sites_) {
        if (site->Control() == &control) return site.get();
    }
    return nullptr;
}

void RemovedSites::Adopt(RemovedSites&& other) {
    for (auto& site : other.Sites_) Sites_.push_back(std::move(site));
    other.Sites_.clear();
}

void RemovedSites::Sweep(bool timerCallbackRunning) {
    if (timerCallbackRunning) return;
    std::vector<std::unique_ptr<ControlSite>> done;
    for (auto& site : Sites_) {
        if (!site->InCall()) done.push_back(std::move(site));
    }
    std::erase_if(Sites_, [](const auto& site) { return !site; });
    // Destroyed outside the list, in case a destructor reaches back into its container.
    done.clear();
}

}  // namespace quillmere::host
