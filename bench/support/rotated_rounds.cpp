// SPDX-License-Identifier: MIT
// Rotated rounds of peers and their median [min-max] summary.
#include "support/rotated_rounds.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace quillmere::bench {
namespace {

// Times competing peers in interleaved rounds and condenses the results to a median with its
// range. AddGroup registers one benchmark per peer and round and remembers its name in Keys_; the
// reporter passes finished runs to Record, which files them by group, peer and round. PrintSummary
// reads those results, first per peer and then for the lines requested through AddRatio, AddTime
// and AddCounter. Groups and lines must be added before RunAndReport, which runs the benchmarks
// and prints once.
struct Spread {
    double Median = 0, Min = 0, Max = 0;
    size_t Count = 0;
};

std::optional<Spread> SpreadOf(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the two middle values: 1, 2, 4, 9 gives 3. The values must be sorted
    // by now.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return Spread{median, values.front(), values.back(), n};
}

// Four significant digits without an exponent.
std::string Figure(double value) {
    // Zero is handled apart because its logarithm is not finite.
    const double magnitude = value == 0 ? 0 : std::floor(std::log10(std::fabs(value)));
    // 12.34 has magnitude 1 and gets 2 decimals; 0.01234 has magnitude -2 and gets 5. The clamp
    // prints large values whole and stops at 6 decimals, so values below 0.001 show fewer digits.
    const int decimals = std::clamp(3 - int(magnitude), 0, 6);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Results are stored in seconds; this is the factor that turns them into the unit shown.
double UnitScale(benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond: return 1e9;
        case benchmark::kMicrosecond: return 1e6;
        case benchmark::kMillisecond: return 1e3;
        case benchmark::kSecond: return 1;
    }
    return 1;
}

const char* UnitName(benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond: return "ns";
        case benchmark::kMicrosecond: return "us";
        case benchmark::kMillisecond: return "ms";
        case benchmark::kSecond: return "s";
    }
    return "s";
}

}  // namespace

class RotatedRounds::Reporter : public benchmark::ConsoleReporter {
public:
    // Colour is used only on a terminal, so redirected output holds no escape codes.
    explicit Reporter(RotatedRounds& rounds)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), Rounds_(rounds) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Skips aggregate rows such as means, which are not rounds of their own, as well as
            // failed runs. The iteration check also protects the division below.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            std::map<std::string, double> counters;
            for (const auto& [name, counter] : run.counters) counters[name] = counter.value;
            // function_name is the name as registered, without the suffixes the library adds for
            // settings such as a fixed iteration count, so it matches the keys in Keys_. The
            // accumulated time covers all iterations and is divided down to one.
            Rounds_.Record(run.run_name.function_name,
                           run.real_accumulated_time / double(run.iterations), counters);
        }
    }

private:
    RotatedRounds& Rounds_;
};

void RotatedRounds::AddGroup(const std::string& group, std::vector<Peer> peers,
                             RoundOptions options) {
    // PrintSummary looks the unit up again by group name.
    Units_[group] = options.Unit;
    const size_t count = peers.size();
    for (int round = 1; round <= options.Rounds; ++round) {
        for (size_t k = 0; k < count; ++k) {
            // Each round starts one peer later: A B C, then B C A, then C A B. No peer keeps the
            // same place, so warm-up and drift do not always hit the same one.
            const Peer& peer = peers[(size_t(round - 1) + k) % count];
            const std::string name = group + "/" + peer.Name + "/round:" + std::to_string(round);
            Keys_[name] = Key{group, peer.Name, round};
            // The lambda holds its own copy of Run, because peers is gone by the time the
            // benchmarks execute.
            auto* registered = benchmark::RegisterBenchmark(
                name.c_str(), [run = peer.Run](benchmark::State& state) { run(state); });
            registered->Unit(options.Unit);
            // Zero leaves the iteration count to the library.
            if (options.Iterations > 0) registered->Iterations(options.Iterations);
            if (options.ManualTime) registered->UseManualTime();
        }
    }
}

void RotatedRounds::AddRatio(const std::string& label, const std::string& group,
                             const std::string& top, const std::string& bottom, Goal goal,
                             const std::string& subtract) {
    // Only stores the request; names are looked up when the summary is printed. For a ratio, A is
    // the numerator's peer, B the denominator's and C the optional one to subtract.
    Lines_.push_back(Line{Line::Kind::Ratio, label, group, top, bottom, subtract, goal});
}

void RotatedRounds::AddTime(const std::string& label, const std::string& group,
                            const std::string& peer, Goal goal) {
    Lines_.push_back(Line{Line::Kind::Time, label, group, peer, {}, {}, goal});
}

void RotatedRounds::AddCounter(const std::string& label, const std::string& group,
                               const std::string& peer, const std::string& counter, Goal goal) {
    // A counter line reuses the same slots: A is the peer and B the counter's name.
    Lines_.push_back(Line{Line::Kind::Counter, label, group, peer, counter, {}, goal});
}

void RotatedRounds::Record(const std::string& name, double secondsPerIteration,
                           const std::map<std::string, double>& counters) {
    const auto at = Keys_.find(name);
    // Benchmarks registered elsewhere in the program have no key and are left out of the summary.
    if (at == Keys_.end()) return;
    const Key& key = at->second;
    Measured& measured = Results_[key.Group][key.Peer];
    // Storing by round lets ratios pair values from the same round; a repeated run of one round
    // replaces the earlier value.
    measured.SecondsPerIteration[key.Round] = secondsPerIteration;
    for (const auto& [counter, value] : counters) measured.Counters[counter][key.Round] = value;
}

void RotatedRounds::RunAndReport() {
    Reporter reporter(*this);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary();
}

void RotatedRounds::PrintSummary() const {
    const auto print = [](const std::string& label, const std::optional<Spread>& spread,
                          const char* unit, Goal goal) {
        if (!spread) return;
        std::printf("  %-72s %s [%s-%s] %s", label.c_str(), Figure(spread->Median).c_str(),
                    Figure(spread->Min).c_str(), Figure(spread->Max).c_str(), unit);
        // A goal value of 0 means that there is no goal. The median alone decides whether one is
        // met.
        if (goal.Value != 0) {
            const bool met = goal.AtLeast ? spread->Median >= goal.Value : spread->Median <= goal.Value;
            std::printf("  goal %s %g %s", goal.AtLeast ? ">=" : "<=", goal.Value,
                        met ? "met" : "NOT MET");
        }
        std::printf("  (%zu rounds)\n", spread->Count);
    };
    const auto seconds = [this](const std::string& group, const std::string& peer)
        -> const std::map<int, double>* {
        const auto g = Results_.find(group);
        if (g == Results_.end()) return nullptr;
        const auto p = g->second.find(peer);
        return p == g->second.end() ? nullptr : &p->second.SecondsPerIteration;
    };

    std::printf("\nEvery figure is median [min-max] over the rounds; ratios are taken within one "
                "round.\n");
    for (const auto& [group, peers] : Results_) {
        // The lookup cannot miss, since Record accepts only names from AddGroup, which also stores
        // the unit.
        const benchmark::TimeUnit unit = Units_.at(group);
        std::printf("%s\n", group.c_str());
        for (const auto& [peer, measured] : peers) {
            std::vector<double> values;
            for (const auto& [round, s] : measured.SecondsPerIteration) values.push_back(s * UnitScale(unit));
            print("  " + peer, SpreadOf(values), UnitName(unit), {});
        }
    }
    if (Lines_.empty()) return;
    std::printf("\nFigures and goals\n");
    for (const Line& line : Lines_) {
        std::vector<double> values;
        const char* unit = "";
        if (line.What == Line::Kind::Ratio) {
            const auto* top = seconds(line.Group, line.A);
            const auto* bottom = seconds(line.Group, line.B);
            const auto* subtract = line.C.empty() ? nullptr : seconds(line.Group, line.C);
            // Drops the line when a peer has no results, for example because a filter left it out.
            if (!top || !bottom || (!line.C.empty() && !subtract)) continue;
            // Divides within each round before taking the median, so a slow spell that hits both
            // peers largely cancels out. With 10 s on top, 4 s to subtract and 3 s below, the
            // round gives 2.
            for (const auto& [round, t] : *top) {
                const auto b = bottom->find(round);
                // A round that lacks a partner or has a zero denominator is skipped, so the
                // printed round count can be lower than the number run.
                if (b == bottom->end() || b->second <= 0) continue;
                double numerator = t;
                if (subtract) {
                    const auto s = subtract->find(round);
                    if (s == subtract->end()) continue;
                    numerator -= s->second;
                }
                values.push_back(numerator / b->second);
            }
            unit = "x";
        } else if (line.What == Line::Kind::Time) {
            const auto* times = seconds(line.Group, line.A);
            if (!times) continue;
            const benchmark::TimeUnit timeUnit = Units_.at(line.Group);
            for (const auto& [round, t] : *times) values.push_back(t * UnitScale(timeUnit));
            unit = UnitName(timeUnit);
        } else {
            const auto g = Results_.find(line.Group);
            if (g == Results_.end()) continue;
            const auto p = g->second.find(line.A);
            if (p == g->second.end()) continue;
            const auto c = p->second.Counters.find(line.B);
            if (c == p->second.Counters.end()) continue;
            // Counter values are printed as recorded, with no unit.
            for (const auto& [round, v] : c->second) values.push_back(v);
        }
        print(line.Label, SpreadOf(values), unit, line.Target);
    }
}

void MemcpyBaseline(benchmark::State& state, size_t bytes) {
    // Both buffers are allocated and filled before the loop, so that cost stays out of the timed
    // copies.
    std::vector<uint8_t> from(bytes, 0x80);
    std::vector<uint8_t> to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        // Makes the compiler treat the copied bytes as read, so the memcpy is not optimised away.
        benchmark::ClobberMemory();
    }
}

}  // namespace quillmere::bench
