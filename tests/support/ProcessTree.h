#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The processes of this machine as /proc shows them, for tests and benchmarks that follow the
// processes a program starts (the web engine's, say).
namespace fixtures {

// Every process below the ancestor: its children, theirs, and so on.
std::vector<pid_t> descendantsOf(pid_t ancestor);
// The process's command name, as the kernel keeps it (at most 15 characters).
std::string commandName(pid_t pid);
// Whether the process still runs (a zombie that nobody reaped has ended).
bool isRunning(pid_t pid);

}
