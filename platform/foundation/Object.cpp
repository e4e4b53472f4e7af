#include "platform/foundation/Object.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Log.h"

namespace ns {

// One observer's observation of one key path on one (root) object.
struct Object::Observation {
    std::weak_ptr<Object> observer;
    const Object* observerAddress;
    std::string keyPath;
    std::vector<std::string> keys; // the key path, split at its dots
    unsigned options;
    void* context;
    Object* root; // owns this observation
    std::weak_ptr<Object> rootRef; // empty when the root is not held by a shared_ptr
    bool rootShared;
    // The objects in the middle of the path where links are registered, by level (level 0 is
    // the root, not kept here). Guarded by the registry lock.
    std::vector<std::weak_ptr<Object>> attached;
    bool removed = false; // guarded by the registry lock
};

// An observation's presence on one object of its path: the key at `level` of the path.
struct Object::Link {
    std::weak_ptr<Observation> observation;
    std::size_t level;
};

namespace {

using Observation = Object::Observation;
using Link = Object::Link;

// A change announced by willChange, waiting for its didChange.
struct Pending {
    std::weak_ptr<Observation> observation;
    std::size_t level;
    std::any oldValue;
};

struct Registry {
    std::vector<std::shared_ptr<Observation>> owned; // observations of this object
    std::unordered_map<std::string, std::vector<Link>> links; // by key
    std::unordered_map<std::string, std::vector<std::vector<Pending>>> pending; // by key, nested
};

// Every object's registry, under one lock. Observers, valueForKey and objectValueForKey are
// always called without it.
std::mutex g_lock;
std::unordered_map<const Object*, Registry> g_registries; // guarded by g_lock

std::vector<std::string> splitKeyPath(std::string_view keyPath)
{
    std::vector<std::string> keys;
    std::size_t start = 0;
    for (;;) {
        auto dot = keyPath.find('.', start);
        keys.emplace_back(keyPath.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return keys;
        start = dot + 1;
    }
}

std::string joinKeys(const std::vector<std::string>& keys, std::size_t from)
{
    std::string path;
    for (std::size_t i = from; i < keys.size(); ++i) {
        if (i > from)
            path.push_back('.');
        path += keys[i];
    }
    return path;
}

// Registers the observation on `object` for the key at `level` (needs g_lock).
void addLink(const Object* object, const std::shared_ptr<Observation>& observation, std::size_t level)
{
    g_registries[object].links[observation->keys[level]].push_back({ observation, level });
}

// Takes the observation's link at `level` off `object` (needs g_lock).
void removeLink(const Object* object, const Observation& observation, std::size_t level)
{
    auto registry = g_registries.find(object);
    if (registry == g_registries.end())
        return;
    auto links = registry->second.links.find(observation.keys[level]);
    if (links == registry->second.links.end())
        return;
    std::erase_if(links->second, [&](const Link& link) {
        auto o = link.observation.lock();
        return !o || (o.get() == &observation && link.level == level);
    });
}

// Takes the observation off the objects in the middle of its path from `level` on.
void detachFrom(Observation& observation, std::size_t level)
{
    std::lock_guard guard(g_lock);
    for (std::size_t i = std::max<std::size_t>(level, 1); i < observation.attached.size(); ++i) {
        if (auto object = observation.attached[i].lock())
            removeLink(object.get(), observation, i);
        observation.attached[i].reset();
    }
}

// Follows the path from `object` (the object at `level`) and registers the observation on each
// object on the way.
void attachFrom(const std::shared_ptr<Observation>& observation, std::shared_ptr<Object> object, std::size_t level)
{
    while (object && level < observation->keys.size()) {
        {
            std::lock_guard guard(g_lock);
            if (observation->removed)
                return;
            addLink(object.get(), observation, level);
            observation->attached[level] = object;
        }
        if (level + 1 == observation->keys.size())
            return;
        object = object->objectValueForKey(observation->keys[level]);
        ++level;
    }
}

// Tells the observer, holding it and the observed object alive while it listens.
void notify(const Observation& observation, const KeyValueChange& change)
{
    auto observer = observation.observer.lock();
    if (!observer)
        return;
    std::shared_ptr<Object> rootHold;
    if (observation.rootShared) {
        rootHold = observation.rootRef.lock();
        if (!rootHold)
            return;
    }
    observer->observeValueForKeyPath(observation.keyPath, observation.root, change, observation.context);
}

// Removes the most recent observation of `root` that matches (any context when none is given).
bool removeObservation(Object* root, const Object* observer, std::string_view keyPath, std::optional<void*> context)
{
    std::shared_ptr<Observation> removed;
    {
        std::lock_guard guard(g_lock);
        auto registry = g_registries.find(root);
        if (registry != g_registries.end()) {
            auto& owned = registry->second.owned;
            auto it = std::find_if(owned.rbegin(), owned.rend(), [&](const auto& o) {
                return o->observerAddress == observer && o->keyPath == keyPath && (!context || o->context == *context);
            });
            if (it != owned.rend()) {
                removed = *it;
                owned.erase(std::next(it).base());
                removed->removed = true;
                removeLink(root, *removed, 0);
            }
        }
    }
    if (!removed) {
        logf("Cannot remove an observer <{}> for the key path \"{}\" from <{}> because it is not registered as an observer.",
            fmt::ptr(observer), keyPath, fmt::ptr(root));
        return false;
    }
    detachFrom(*removed, 1);
    return true;
}

}

Object::~Object()
{
    Registry registry;
    {
        std::lock_guard guard(g_lock);
        auto it = g_registries.find(this);
        if (it == g_registries.end())
            return;
        registry = std::move(it->second);
        g_registries.erase(it);
        for (auto& observation : registry.owned)
            observation->removed = true;
    }
    for (auto& observation : registry.owned)
        detachFrom(*observation, 1);
}

void Object::addObserver(std::weak_ptr<Object> observer, std::string keyPath, unsigned options, void* context)
{
    auto observerObject = observer.lock();
    if (!observerObject || keyPath.empty())
        return;
    auto observation = std::make_shared<Observation>();
    observation->observer = std::move(observer);
    observation->observerAddress = observerObject.get();
    observation->keys = splitKeyPath(keyPath);
    observation->keyPath = std::move(keyPath);
    observation->options = options;
    observation->context = context;
    observation->root = this;
    observation->rootRef = weak_from_this();
    observation->rootShared = !observation->rootRef.expired();
    observation->attached.resize(observation->keys.size());
    {
        std::lock_guard guard(g_lock);
        g_registries[this].owned.push_back(observation);
        addLink(this, observation, 0);
    }
    if (observation->keys.size() > 1)
        attachFrom(observation, objectValueForKey(observation->keys[0]), 1);

    if (options & KeyValueObservingOptionInitial) {
        KeyValueChange change(KeyValueChangeKind::Setting);
        if (options & KeyValueObservingOptionNew)
            change.set(KeyValueChange::kNewKey, valueForKeyPath(observation->keyPath));
        notify(*observation, change);
    }
}

bool Object::removeObserver(const Object* observer, std::string_view keyPath)
{
    return removeObservation(this, observer, keyPath, std::nullopt);
}

bool Object::removeObserver(const Object* observer, std::string_view keyPath, void* context)
{
    return removeObservation(this, observer, keyPath, context);
}

std::size_t Object::observationCount() const
{
    std::lock_guard guard(g_lock);
    auto registry = g_registries.find(this);
    return registry == g_registries.end() ? 0 : registry->second.owned.size();
}

void Object::observeValueForKeyPath(const std::string& keyPath, Object* object, const KeyValueChange&, void*)
{
    logf("<{}>: An observeValueForKeyPath message was received but not handled. Key path: {} Observed object: <{}>",
        fmt::ptr(this), keyPath, fmt::ptr(object));
}

std::any Object::valueForKey(const std::string& key) const
{
    logf("<{}> valueForUndefinedKey: this object is not key value coding-compliant for the key {}.", fmt::ptr(this), key);
    return {};
}

std::shared_ptr<Object> Object::objectValueForKey(const std::string& key) const
{
    auto value = valueForKey(key);
    if (auto* object = std::any_cast<std::shared_ptr<Object>>(&value))
        return *object;
    return nullptr;
}

std::any Object::valueForKeyPath(std::string_view keyPath) const
{
    auto keys = splitKeyPath(keyPath);
    std::shared_ptr<Object> hold; // keeps the object in the middle alive while it is read
    const Object* object = this;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        hold = object->objectValueForKey(keys[i]);
        if (!hold)
            return {};
        object = hold.get();
    }
    return object->valueForKey(keys.back());
}

void Object::willChangeValueForKey(const std::string& key)
{
    struct Affected {
        std::shared_ptr<Observation> observation;
        std::size_t level;
    };
    std::vector<Affected> affected;
    {
        std::lock_guard guard(g_lock);
        auto registry = g_registries.find(this);
        if (registry != g_registries.end()) {
            auto links = registry->second.links.find(key);
            if (links != registry->second.links.end()) {
                for (auto& link : links->second) {
                    if (auto observation = link.observation.lock(); observation && !observation->removed)
                        affected.push_back({ std::move(observation), link.level });
                }
            }
        }
    }

    std::vector<Pending> pending;
    for (auto& [observation, level] : affected) {
        std::any oldValue;
        if (observation->options & KeyValueObservingOptionOld)
            oldValue = valueForKeyPath(joinKeys(observation->keys, level));
        if (observation->options & KeyValueObservingOptionPrior) {
            KeyValueChange change(KeyValueChangeKind::Setting);
            change.set(KeyValueChange::kNotificationIsPriorKey, true);
            if (observation->options & KeyValueObservingOptionOld)
                change.set(KeyValueChange::kOldKey, oldValue);
            notify(*observation, change);
        }
        pending.push_back({ observation, level, std::move(oldValue) });
    }

    // An object that nobody observes keeps no registry.
    std::lock_guard guard(g_lock);
    auto registry = g_registries.find(this);
    if (registry != g_registries.end())
        registry->second.pending[key].push_back(std::move(pending));
}

void Object::didChangeValueForKey(const std::string& key)
{
    std::vector<Pending> pending;
    bool unpaired = false;
    {
        std::lock_guard guard(g_lock);
        auto registry = g_registries.find(this);
        if (registry != g_registries.end()) {
            auto stack = registry->second.pending.find(key);
            if (stack != registry->second.pending.end() && !stack->second.empty()) {
                pending = std::move(stack->second.back());
                stack->second.pop_back();
                if (stack->second.empty())
                    registry->second.pending.erase(stack);
            } else {
                unpaired = registry->second.links.count(key) != 0;
            }
        }
    }
    if (unpaired)
        logf("<{}>: didChangeValueForKey(\"{}\") without willChangeValueForKey; observers are not told", fmt::ptr(this), key);

    for (auto& entry : pending) {
        auto observation = entry.observation.lock();
        if (!observation)
            continue;
        {
            std::lock_guard guard(g_lock);
            if (observation->removed)
                continue;
        }
        // The object in the middle may have been replaced: the rest of the path moves to the new one.
        if (entry.level + 1 < observation->keys.size()) {
            detachFrom(*observation, entry.level + 1);
            attachFrom(observation, objectValueForKey(observation->keys[entry.level]), entry.level + 1);
        }
        KeyValueChange change(KeyValueChangeKind::Setting);
        if (observation->options & KeyValueObservingOptionNew)
            change.set(KeyValueChange::kNewKey, valueForKeyPath(joinKeys(observation->keys, entry.level)));
        if (observation->options & KeyValueObservingOptionOld)
            change.set(KeyValueChange::kOldKey, std::move(entry.oldValue));
        notify(*observation, change);
    }
}

}
