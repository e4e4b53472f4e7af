/*
 * Constructs a Notification by moving its name, object and user info into place.
 */
#include "platform/foundation/Notification.h"

namespace ns {

Notification::Notification(std::string name, std::any object, Dictionary userInfo, const void* sender)
    : m_name(std::move(name))
    , m_object(std::move(object))
    , m_userInfo(std::move(userInfo))
    , m_sender(sender)
{
}

}
