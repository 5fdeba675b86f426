// SPDX-License-Identifier: MIT
// The sites a container holds, and those removed while a call into their control was running.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "host/control_site.h"
#include "host/removed_sites.h"

namespace quillmere::host {

// Sites in placing order (the order they paint in). A removed control is terminated at once; its
// site is destroyed at once too unless a call into it is on the stack or a timer callback runs
// (a callback cannot be traced to its control), in which case it is kept until a later Sweep
// finds it free.
template <class Site>
class PlacedSites {
public:
    PlacedSites() = default;
    PlacedSites(const PlacedSites&) = delete;
    PlacedSites& operator=(const PlacedSites&) = delete;

    Site& Add(std::unique_ptr<Site> site) {
        Placed_.push_back(std::move(site));
        return *Placed_.back();
    }
    const std::vector<std::unique_ptr<Site>>& All() const { return Placed_; }

    // The site of a placed control, or of one removed but not yet destroyed; nullptr otherwise.
    Site* Find(const WindowlessControl& control) const {
        for (const auto& site : Placed_) {
            if (site->Control() == &control) return site.get();
        }
        return static_cast<Site*>(Removed_.Find(control));
    }
    bool IsPlaced(const Site* site) const {
        return std::any_of(Placed_.begin(), Placed_.end(), [&](const auto& s) { return s.get() == site; });
    }

    // Takes the control's site out, terminates the control and runs afterTerminate on the site
    // (a container gives its area back there). False for a control not placed here.
    template <class Fn>
    bool Remove(const WindowlessControl& control, bool timerCallbackRunning, Fn&& afterTerminate) {
        const auto it = std::find_if(Placed_.begin(), Placed_.end(),
                                     [&](const auto& site) { return site->Control() == &control; });
        if (it == Placed_.end()) return false;
        // Out of the list first, so that a Remove re-entered from Terminate finds nothing to do.
        std::unique_ptr<Site> site = std::move(*it);
        Placed_.erase(it);
        site->Terminate();
        afterTerminate(*site);
        if (site->InCall() || timerCallbackRunning) Removed_.Keep(std::move(site));
        return true;
    }

    // Destroys the removed sites that are free now.
    void Sweep(bool timerCallbackRunning) { Removed_.Sweep(timerCallbackRunning); }
    bool HasRemoved() const { return !Removed_.Empty(); }

    // Hand the sites out, leaving none here (for a container that goes while calls still run).
    std::vector<std::unique_ptr<Site>> TakePlaced() { return std::exchange(Placed_, {}); }
    RemovedSites TakeRemoved() { return std::exchange(Removed_, {}); }

    // Terminates every control still placed, then destroys every site, removed ones included.
    void Clear() {
        for (const auto& site : Placed_) site->Terminate();
        Placed_.clear();
        Removed_.Clear();
    }

private:
    std::vector<std::unique_ptr<Site>> Placed_;
    RemovedSites Removed_;
};

}  // namespace quillmere::host
