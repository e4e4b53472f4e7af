#include "support/AgainstCommand.h"

#include <chrono>
#include <string>

namespace bench {

double secondsOf(const std::function<bool()>& work, bool& ok)
{
    const auto begin = std::chrono::steady_clock::now();
    ok = work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void compareWithCommand(benchmark::State& state, std::string_view command, const std::function<bool()>& ours,
    const std::function<bool()>& theCommands, const std::function<void()>& prepare)
{
    double oursSeconds = 0.0;
    double commandSeconds = 0.0;
    for (auto _ : state) {
        bool ok = false;
        prepare();
        oursSeconds += secondsOf(ours, ok);
        if (ok) {
            prepare();
            commandSeconds += secondsOf(theCommands, ok);
        }
        if (!ok)
            return state.SkipWithError("a run failed");
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = oursSeconds / n;
    state.counters[std::string(command) + "_s"] = commandSeconds / n;
    state.counters["ratio"] = oursSeconds / commandSeconds;
}

}
