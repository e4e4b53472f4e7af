#include "platform/foundation/PathUtilities.h"

#include <optional>

namespace ns {

namespace {

// Repeated slashes become one and a trailing slash goes, except for the root itself.
std::string fixSlashes(std::string_view path)
{
    std::string fixed;
    fixed.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !fixed.empty() && fixed.back() == '/')
            continue;
        fixed.push_back(c);
    }
    if (fixed.size() > 1 && fixed.back() == '/')
        fixed.pop_back();
    return fixed;
}

std::size_t startOfLastComponent(const std::string& fixed)
{
    auto slash = fixed.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The position of the extension's dot in a fixed path, if the last component has an
// extension. A leading dot (".hidden") does not start one, and ".." has none.
std::optional<std::size_t> extensionDot(const std::string& fixed)
{
    if (fixed.size() <= 1)
        return std::nullopt;
    auto start = startOfLastComponent(fixed);
    auto dot = fixed.rfind('.');
    if (dot == std::string::npos || dot < start || dot == start)
        return std::nullopt;
    if (dot + 1 == fixed.size() && dot - 1 == start && fixed[start] == '.')
        return std::nullopt;
    return dot;
}

}

std::string stringByAppendingPathComponent(std::string_view path, std::string_view component)
{
    if (path.empty())
        return fixSlashes(component);
    std::string joined(path);
    joined.push_back('/');
    joined.append(component);
    return fixSlashes(joined);
}

std::string lastPathComponent(std::string_view path)
{
    auto fixed = fixSlashes(path);
    if (fixed == "/")
        return fixed;
    return fixed.substr(startOfLastComponent(fixed));
}

std::string pathExtension(std::string_view path)
{
    auto fixed = fixSlashes(path);
    auto dot = extensionDot(fixed);
    return dot ? fixed.substr(*dot + 1) : std::string();
}

std::string stringByDeletingPathExtension(std::string_view path)
{
    auto fixed = fixSlashes(path);
    auto dot = extensionDot(fixed);
    return dot ? fixed.substr(0, *dot) : fixed;
}

std::string stringByDeletingLastPathComponent(std::string_view path)
{
    auto fixed = fixSlashes(path);
    if (fixed.empty() || fixed == "/")
        return fixed;
    auto start = startOfLastComponent(fixed);
    if (start == 0)
        return {};
    if (start == 1)
        return "/";
    return fixed.substr(0, start - 1);
}

}
