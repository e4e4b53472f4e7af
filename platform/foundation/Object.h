#pragma once

#include <any>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/KeyValueChange.h"

namespace ns {

// The base of the platform's reference objects that take part in key-value observation.
//
// A subclass names its observable properties: it answers valueForKey(key) with the value in a
// std::any (times, points, objects...), answers objectValueForKey(key) with the object in the
// middle of a dotted key path ("currentItem" of "currentItem.duration"), and announces each
// change with willChangeValueForKey/didChangeValueForKey around it (or changeValueForKey).
// Observers hear of changes synchronously, on the thread that makes the change. A key path's
// observation follows the objects in its middle: when "currentItem" changes, the observation of
// "currentItem.duration" moves to the new item.
//
// Observers are held weakly (one that has gone away gets nothing) and are identified by address
// on removal, so an observer may remove itself from its destructor.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object();

    void addObserver(std::weak_ptr<Object> observer, std::string keyPath,
        unsigned options = KeyValueObservingOptionNone, void* context = nullptr);

    // Removes the most recent matching observation. Removing one that does not exist is a
    // fault of the caller: it is logged and answered with false.
    bool removeObserver(const Object* observer, std::string_view keyPath);
    bool removeObserver(const Object* observer, std::string_view keyPath, void* context);

    // What observers are told. The default logs the message as unhandled.
    virtual void observeValueForKeyPath(const std::string& keyPath, Object* object,
        const KeyValueChange& change, void* context);

    // The value of an observable property; an empty std::any for an unknown key (logged).
    virtual std::any valueForKey(const std::string& key) const;
    // The object held under `key`, for the middle of key paths. The default reads
    // valueForKey(key) when it holds a std::shared_ptr<Object>.
    virtual std::shared_ptr<Object> objectValueForKey(const std::string& key) const;
    // The value at the end of a dotted key path; empty when an object on the way is absent.
    std::any valueForKeyPath(std::string_view keyPath) const;

    // Number of observations registered on this object (all key paths).
    std::size_t observationCount() const;

    struct Observation;
    struct Link;

protected:
    Object() = default;

    void willChangeValueForKey(const std::string& key);
    void didChangeValueForKey(const std::string& key);

    // Stores a new value in a property's field between the two announcements.
    template<typename T, typename U>
    void changeValueForKey(const std::string& key, T& field, U&& value)
    {
        willChangeValueForKey(key);
        field = std::forward<U>(value);
        didChangeValueForKey(key);
    }
};

}
