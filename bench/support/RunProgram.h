#pragma once

#include <string>
#include <vector>

namespace bench {

// Runs a program found on PATH (ffmpeg, for the benchmarks' sources and comparisons) with the
// given arguments, no shell, and waits for it. True when it exits with status 0.
bool runProgram(std::vector<std::string> arguments);

}
