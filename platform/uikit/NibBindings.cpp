/*
 * Stores outlet setters by name and finds outlets and actions by name, giving null when a name is
 * absent.
 */
#include "platform/uikit/NibBindings.h"

namespace ui {

NibBindings& NibBindings::addOutlet(std::string name, OutletSetter setter)
{
    // Assigning replaces an earlier setter of the same name.
    m_outlets[std::move(name)] = std::move(setter);
    return *this;
}

const NibBindings::OutletSetter* NibBindings::outletNamed(std::string_view name) const
{
    auto it = m_outlets.find(name);
    return it == m_outlets.end() ? nullptr : &it->second;
}

const NibBindings::ActionMaker* NibBindings::actionNamed(std::string_view name) const
{
    auto it = m_actions.find(name);
    return it == m_actions.end() ? nullptr : &it->second;
}

}
