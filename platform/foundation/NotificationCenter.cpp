#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace ns {

namespace {

// What addObserverForName hands out: the registration's identity.
struct ObserverToken { };

// Takes the registrations that match out of the list, keeping the order of the rest; the caller
// releases them once it no longer holds the lock (a handler may own objects that call back in).
template<typename Registration, typename Predicate>
std::vector<Registration> extract(std::vector<Registration>& list, Predicate matches)
{
    auto it = std::stable_partition(list.begin(), list.end(), [&](const Registration& r) { return !matches(r); });
    std::vector<Registration> taken(std::make_move_iterator(it), std::make_move_iterator(list.end()));
    list.erase(it, list.end());
    return taken;
}

}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(std::weak_ptr<void> observer, std::string name, Handler handler, const void* sender)
{
    const void* address = observer.lock().get();
    if (!address || !handler)
        return;
    std::lock_guard guard(m_lock);
    m_registrations.push_back({ m_nextId++, address, std::move(observer), nullptr, std::move(name), sender,
        std::make_shared<const Handler>(std::move(handler)) });
}

std::shared_ptr<void> NotificationCenter::addObserverForName(std::string name, const void* sender, Handler handler)
{
    auto token = std::make_shared<ObserverToken>();
    if (!handler)
        return token;
    std::lock_guard guard(m_lock);
    m_registrations.push_back({ m_nextId++, token.get(), token, token, std::move(name), sender,
        std::make_shared<const Handler>(std::move(handler)) });
    return token;
}

void NotificationCenter::removeObserver(const void* observer)
{
    std::vector<Registration> removed; // released after the lock
    std::lock_guard guard(m_lock);
    removed = extract(m_registrations, [&](const Registration& r) { return r.observerAddress == observer; });
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name, const void* sender)
{
    std::vector<Registration> removed; // released after the lock
    std::lock_guard guard(m_lock);
    removed = extract(m_registrations, [&](const Registration& r) {
        return r.observerAddress == observer && (name.empty() || r.name == name) && (!sender || r.sender == sender);
    });
}

bool NotificationCenter::isRegistered(std::uint64_t id) const
{
    std::lock_guard guard(m_lock);
    return std::any_of(m_registrations.begin(), m_registrations.end(), [&](const Registration& r) { return r.id == id; });
}

void NotificationCenter::postNotification(const Notification& notification)
{
    struct Delivery {
        std::uint64_t id;
        std::shared_ptr<void> observer; // kept alive while its handler runs
        std::shared_ptr<const Handler> handler;
    };
    std::vector<Delivery> deliveries;
    std::vector<Registration> gone; // released after the lock
    {
        std::lock_guard guard(m_lock);
        // Observers that have gone away are dropped here.
        gone = extract(m_registrations, [](const Registration& r) { return r.observer.expired(); });
        for (auto& r : m_registrations) {
            if (!r.name.empty() && r.name != notification.name())
                continue;
            if (r.sender && r.sender != notification.sender())
                continue;
            if (auto observer = r.observer.lock())
                deliveries.push_back({ r.id, std::move(observer), r.handler });
        }
    }
    for (auto& delivery : deliveries) {
        // An earlier handler may have removed this registration.
        if (isRegistered(delivery.id))
            (*delivery.handler)(notification);
    }
}

void NotificationCenter::postNotificationName(std::string name, std::any object, Dictionary userInfo)
{
    postNotification(Notification(std::move(name), std::move(object), std::move(userInfo)));
}

void NotificationCenter::reset()
{
    std::vector<Registration> removed; // released after the lock
    std::lock_guard guard(m_lock);
    removed.swap(m_registrations);
}

}
