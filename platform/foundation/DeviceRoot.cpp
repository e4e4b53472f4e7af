/*
 * Maps absolute device paths to host paths and back. A device path is normalised, then served by
 * the mount with the longest matching point, or else placed under the root folder. The root and
 * data folders come from a value set in code, then from environment variables, then from a folder
 * in the user's home. One mutex guards the set root, the set data folder and the mount table;
 * functions that take it release it before calling others that take it again.
 */
#include "platform/foundation/DeviceRoot.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace ns {

namespace {

std::mutex g_lock;
std::optional<std::filesystem::path> g_root; // guarded by g_lock
std::optional<std::filesystem::path> g_data; // guarded by g_lock
std::map<std::string, std::filesystem::path> g_mounts; // device point -> host folder; guarded by g_lock

// The mount that holds a normalised device path, with the path's rest below its point.
std::optional<std::pair<std::filesystem::path, std::string>> findMount(const std::string& normal)
{
    std::lock_guard guard(g_lock);
    // Longest point wins: with mounts at /var and /var/mobile, "/var/mobile/Downloads" goes to
    // /var/mobile with the rest "/Downloads", while "/var/mobileX" goes to /var, since a point
    // must be followed by a slash or the path's end.
    const std::pair<const std::string, std::filesystem::path>* best = nullptr;
    for (auto& entry : g_mounts) {
        const auto& point = entry.first;
        bool inside = normal == point || (normal.size() > point.size() && normal.compare(0, point.size(), point) == 0 && normal[point.size()] == '/');
        if (inside && (!best || point.size() > best->first.size()))
            best = &entry;
    }
    if (!best)
        return std::nullopt;
    return std::make_pair(best->second, normal.substr(best->first.size()));
}

std::filesystem::path homeShare()
{
    const char* home = std::getenv("HOME");
    // Falls back to /tmp when HOME is unset or empty.
    std::filesystem::path base = home && *home ? home : "/tmp";
    return base / ".local/share/corvchime";
}

}

std::filesystem::path DeviceRoot::root()
{
    std::lock_guard guard(g_lock);
    if (g_root)
        return *g_root;
    if (const char* env = std::getenv("CORVCHIME_ROOT"); env && *env)
        return std::filesystem::path(env);
    return homeShare() / "device";
}

void DeviceRoot::setRoot(std::filesystem::path hostFolder)
{
    std::lock_guard guard(g_lock);
    g_root = std::move(hostFolder);
}

std::optional<std::string> DeviceRoot::normalize(std::string_view devicePath)
{
    if (devicePath.empty() || devicePath.front() != '/')
        return std::nullopt;
    // The host's calls end a path at its first NUL: "/Library/Ringtones/\0x" would name the folder.
    if (devicePath.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < devicePath.size()) {
        std::size_t j = devicePath.find('/', i);
        if (j == std::string_view::npos)
            j = devicePath.size();
        auto part = devicePath.substr(i, j - i);
        // Empty parts from repeated or trailing slashes, and "." parts, are dropped.
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            // A ".." above the top is refused: "/.." gives none, while "/a/../b" gives "/b".
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (auto p : parts) {
        out.push_back('/');
        out.append(p);
    }
    return out.empty() ? std::string("/") : out;
}

std::optional<std::filesystem::path> DeviceRoot::hostPath(std::string_view devicePath)
{
    auto normal = normalize(devicePath);
    if (!normal)
        return std::nullopt;
    if (auto mount = findMount(*normal)) {
        if (mount->second.empty())
            return mount->first;
        // The leading slash is dropped because appending an absolute path to a filesystem path
        // replaces it instead of joining.
        return mount->first / mount->second.substr(1);
    }
    auto base = root();
    if (*normal == "/")
        return base;
    return base / normal->substr(1);
}

void DeviceRoot::mount(std::string_view devicePoint, std::filesystem::path hostFolder)
{
    auto point = normalize(devicePoint);
    // The top cannot be mounted, since unmounted paths fall to the root; mounting a point again
    // replaces its folder.
    if (!point || *point == "/")
        return;
    std::lock_guard guard(g_lock);
    g_mounts[*point] = std::move(hostFolder);
}

void DeviceRoot::unmountAll()
{
    std::lock_guard guard(g_lock);
    g_mounts.clear();
}

std::optional<std::string> DeviceRoot::devicePath(const std::filesystem::path& host)
{
    {
        auto normalHost = host.lexically_normal();
        std::lock_guard guard(g_lock);
        // Mounts are tried in the order of their points, and the first whose folder holds the path
        // answers.
        for (auto& [point, folder] : g_mounts) {
            auto rel = normalHost.lexically_relative(folder.lexically_normal());
            auto text = rel.generic_string();
            // An empty relative path, or one starting with "..", lies outside this folder.
            if (rel.empty() || text.rfind("..", 0) == 0)
                continue;
            return text == "." ? point : point + "/" + text;
        }
    }
    // Called after the lock is released, since root takes the same non-recursive mutex.
    auto base = root().lexically_normal();
    auto rel = host.lexically_normal().lexically_relative(base);
    if (rel.empty())
        return std::nullopt;
    auto text = rel.generic_string();
    if (text == ".")
        return std::string("/");
    if (text.rfind("..", 0) == 0)
        return std::nullopt;
    return normalize("/" + text);
}

bool DeviceRoot::createStandardFolders()
{
    std::error_code ec;
    // Stops at the first folder that cannot be mapped or created; create_directories does not
    // treat an existing folder as an error.
    for (auto folder : { "/Library/Ringtones", "/var/mobile/Downloads", "/var/mobile/Documents", "/tmp" }) {
        auto host = hostPath(folder);
        if (!host)
            return false;
        std::filesystem::create_directories(*host, ec);
        if (ec)
            return false;
    }
    return true;
}

std::filesystem::path DeviceRoot::dataFolder()
{
    {
        std::lock_guard guard(g_lock);
        if (g_data)
            return *g_data;
        // A set root takes its data folder with it, ahead of the environment.
        if (g_root)
            return *g_root / ".corvchime-data";
    }
    if (const char* env = std::getenv("CORVCHIME_DATA"); env && *env)
        return std::filesystem::path(env);
    if (const char* env = std::getenv("CORVCHIME_ROOT"); env && *env)
        return std::filesystem::path(env) / ".corvchime-data";
    return homeShare();
}

void DeviceRoot::setDataFolder(std::filesystem::path hostFolder)
{
    std::lock_guard guard(g_lock);
    g_data = std::move(hostFolder);
}

}
