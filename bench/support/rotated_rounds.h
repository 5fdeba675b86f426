// SPDX-License-Identifier: MIT
// Runs the peers of a comparison in turn, round after round, and reports each figure as
// median [min-max] over the rounds, with ratios taken within one round.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quillmere::bench {

using PeerFunction = std::function<void(benchmark::State&)>;

struct Peer {
    std::string Name;
    PeerFunction Run;
};

struct RoundOptions {
    int Rounds = 5;
    int64_t Iterations = 0;  // per round; 0 lets the library choose
    benchmark::TimeUnit Unit = benchmark::kMillisecond;
    bool ManualTime = false;  // the peer gives each iteration's time itself (SetIterationTime)
};

// A goal of 0 means a figure without a goal; AtLeast says the goal is a lower bound.
struct Goal {
    double Value = 0;
    bool AtLeast = false;
};

// The rounds of one run: the peers of each group registered so that every round runs each
// peer once, the first peer of round r being peer r (mod the count), then the figures.
class RotatedRounds {
public:
    // Registers group/peer/round:r for every round. The group name says what is measured
    // (file, frame size, thread count), the peer name who measures it.
    void AddGroup(const std::string& group, std::vector<Peer> peers, RoundOptions options = {});

    // Summary lines printed after the run.
    // (time of top - time of subtract) / time of bottom, per round. subtract may be empty.
    void AddRatio(const std::string& label, const std::string& group, const std::string& top,
                  const std::string& bottom, Goal goal = {}, const std::string& subtract = {});
    // Time of one iteration of a peer, in the group's unit.
    void AddTime(const std::string& label, const std::string& group, const std::string& peer,
                 Goal goal = {});
    // A counter a peer set, per round.
    void AddCounter(const std::string& label, const std::string& group, const std::string& peer,
                    const std::string& counter, Goal goal = {});

    // Runs every registered benchmark (honouring --benchmark_filter) and prints the summary.
    void RunAndReport();

private:
    struct Key {
        std::string Group;
        std::string Peer;
        int Round = 0;
    };
    struct Measured {
        std::map<int, double> SecondsPerIteration;                // by round
        std::map<std::string, std::map<int, double>> Counters;  // by name, then round
    };
    struct Line {
        enum class Kind { Ratio, Time, Counter } What;
        std::string Label, Group, A, B, C;
        Goal Target;
    };
    class Reporter;

    std::map<std::string, Key> Keys_;  // benchmark name -> where it belongs
    std::map<std::string, benchmark::TimeUnit> Units_;
    std::map<std::string, std::map<std::string, Measured>> Results_;  // group, peer
    std::vector<Line> Lines_;

    void Record(const std::string& name, double secondsPerIteration,
                const std::map<std::string, double>& counters);
    void PrintSummary() const;
};

// One frame of memory traffic, for a baseline beside paint figures: a memcpy of bytes.
void MemcpyBaseline(benchmark::State& state, size_t bytes);

}  // namespace quillmere::bench
