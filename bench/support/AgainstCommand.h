#pragma once

#include <benchmark/benchmark.h>
#include <functional>
#include <string_view>

namespace bench {

// The real time a piece of work takes, in seconds; `ok` says whether it succeeded.
double secondsOf(const std::function<bool()>& work, bool& ok);

// Our way and the command's, one after the other in each iteration, so that both see the same
// load of the machine; `prepare` runs, untimed, before each of them. The counters give each one's
// mean ("ours_s" and "<command>_s") and the ratio ours / the command's. The benchmark is skipped
// with an error as soon as either fails.
void compareWithCommand(benchmark::State& state, std::string_view command, const std::function<bool()>& ours,
    const std::function<bool()>& theCommands, const std::function<void()>& prepare);

}
