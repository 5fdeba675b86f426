// SPDX-License-Identifier: MIT
// Watches for the stop signals in a thread of its own and removes the registered folders.
#include "cli/stop_cleanup.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <system_error>
#include <thread>
#include <vector>

namespace quillmere::tools {
namespace {

struct Registry {
    std::mutex Mutex;
    std::vector<std::filesystem::path> Folders;
};

// Never destroyed: the watching thread may still need it while the program exits.
Registry& Folders() {
    static Registry* const registry = new Registry;
    return *registry;
}

// Every signal that ends a program unless it is caught and that another process sends (the
// faults a thread raises itself, SIGSEGV and the like, are not among them; SIGKILL cannot be
// caught), but those the program was started to ignore (as nohup ignores SIGHUP): those stay
// ignored.
sigset_t StopSignals() {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM,   SIGUSR1, SIGUSR2,
                                SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGPWR};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : signals) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) sigaddset(&set, signal);
    }
    return set;
}

[[noreturn]] void WatchForStop(sigset_t set) {
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    // The lock stays held: nothing writes into the folders again before the program ends.
    const std::lock_guard<std::mutex> lock(Folders().Mutex);
    for (const std::filesystem::path& folder : Folders().Folders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);  // only if the signal did not end the program
}

}  // namespace

StopCleanup& StopCleanup::Start() {
    static StopCleanup* const cleanup = [] {
        const sigset_t set = StopSignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread(WatchForStop, set).detach();
        return new StopCleanup;
    }();
    return *cleanup;
}

std::unique_lock<std::mutex> StopCleanup::Hold() { return std::unique_lock<std::mutex>(Folders().Mutex); }

void StopCleanup::Add(const std::filesystem::path& folder) { Folders().Folders.push_back(folder); }

void StopCleanup::Drop(const std::filesystem::path& folder) {
    auto& folders = Folders().Folders;
    folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
}

}  // namespace quillmere::tools
