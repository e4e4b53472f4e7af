#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Notification.h"

namespace ns {

// Delivers notifications to the observers registered for their name (or for every name) and,
// optionally, for one sender. Delivery is synchronous, on the posting thread, in the order the
// observers were registered. Observers are held weakly: one that has gone away gets nothing
// (and its registrations are dropped). Thread-safe; handlers run without any lock held, so they
// may post, add and remove observers.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Registers `handler` for `name` (empty: every name) from `sender` (null: any sender) on
    // behalf of `observer`, which is held weakly and kept alive while its handler runs.
    void addObserver(std::weak_ptr<void> observer, std::string name, Handler handler, const void* sender = nullptr);

    // Registration without an observer object: the centre keeps the returned token (and so the
    // registration) until removeObserver(token.get()).
    std::shared_ptr<void> addObserverForName(std::string name, const void* sender, Handler handler);

    // Removes every registration of `observer` (the address of the observer object, or a
    // token); with a name, only those for that name, and with a sender only those for that
    // sender. Usable from the observer's destructor.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, std::string_view name, const void* sender = nullptr);

    void postNotification(const Notification& notification);
    void postNotificationName(std::string name, std::any object = {}, Dictionary userInfo = {});
    template<typename T>
    void postNotificationName(std::string name, std::shared_ptr<T> object, Dictionary userInfo = {})
    {
        postNotification(Notification::withObject(std::move(name), std::move(object), std::move(userInfo)));
    }

    // Tests: forgets every registration.
    void reset();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

private:
    struct Registration {
        std::uint64_t id;
        const void* observerAddress;
        std::weak_ptr<void> observer;
        std::shared_ptr<void> ownedToken; // set for addObserverForName registrations
        std::string name;
        const void* sender;
        std::shared_ptr<const Handler> handler;
    };

    bool isRegistered(std::uint64_t id) const;

    mutable std::mutex m_lock;
    std::vector<Registration> m_registrations; // guarded by m_lock
    std::uint64_t m_nextId = 1; // guarded by m_lock
};

}
