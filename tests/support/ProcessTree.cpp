#include "support/ProcessTree.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace fixtures {

namespace {

namespace fs = std::filesystem;

std::string readProcFile(pid_t pid, const char* name)
{
    std::ifstream in(fs::path("/proc") / std::to_string(pid) / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The state letter and the parent from /proc/<pid>/stat (the command name, in parentheses, may
// hold blanks and parentheses of its own, so the fields are read after the last one).
std::optional<std::pair<char, pid_t>> stateAndParent(pid_t pid)
{
    const std::string stat = readProcFile(pid, "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    if (!(fields >> state >> parent))
        return std::nullopt;
    return std::make_pair(state, parent);
}

}

std::vector<pid_t> descendantsOf(pid_t ancestor)
{
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = std::stoi(name);
        if (auto known = stateAndParent(pid))
            children.emplace(known->second, pid);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> next { ancestor };
    while (!next.empty()) {
        const pid_t parent = next.back();
        next.pop_back();
        for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
            found.push_back(it->second);
            next.push_back(it->second);
        }
    }
    return found;
}

std::string commandName(pid_t pid)
{
    const std::string name = readProcFile(pid, "comm");
    return name.substr(0, name.find('\n'));
}

bool isRunning(pid_t pid)
{
    const auto known = stateAndParent(pid);
    return known && known->first != 'Z';
}

}
