#pragma once

#include <any>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

namespace ns {

// A posted notification: a name, an object (any shared object or value, usually the sender),
// and a user-info dictionary. The sender is the identity that observers' sender filters
// compare with: for a shared object posted as the object it is that object's address.
class Notification {
public:
    Notification(std::string name, std::any object = {}, Dictionary userInfo = {}, const void* sender = nullptr);

    // A notification whose object is a shared object, which is also its sender.
    template<typename T>
    static Notification withObject(std::string name, std::shared_ptr<T> object, Dictionary userInfo = {})
    {
        const void* sender = object.get();
        return Notification(std::move(name), std::any(std::move(object)), std::move(userInfo), sender);
    }

    const std::string& name() const { return m_name; }
    const std::any& object() const { return m_object; }
    const Dictionary& userInfo() const { return m_userInfo; }
    const void* sender() const { return m_sender; }

    // The object read as a T: null when it holds something else (the type must match exactly,
    // e.g. std::shared_ptr<URL>, not a base class).
    template<typename T>
    const T* objectAs() const { return std::any_cast<T>(&m_object); }

    // The object as a shared T when it was posted as std::shared_ptr<T>; empty otherwise.
    template<typename T>
    std::shared_ptr<T> sharedObject() const
    {
        if (auto* p = std::any_cast<std::shared_ptr<T>>(&m_object))
            return *p;
        return nullptr;
    }

private:
    std::string m_name;
    std::any m_object;
    Dictionary m_userInfo;
    const void* m_sender;
};

}
