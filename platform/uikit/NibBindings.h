#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/Object.h"
#include "platform/uikit/TargetAction.h"

namespace ui {

// The outlets and actions a class offers to interface files, declared in the class's
// declareBindings:
//     bindings.outlet("slider", &CHMMakerViewController::setSlider);
//     bindings.action("didPressSaveButton", &CHMMakerViewController::didPressSaveButton);
// An outlet's setter takes a shared (or weak) pointer to the object's class; an action is a
// member function taking nothing or the sender. A later declaration of a name replaces the
// earlier one, so a subclass may override its base's.
class NibBindings {
public:
    // Connects `object` to the owner; false when the object is not of the outlet's class.
    using OutletSetter = std::function<bool(ns::Object& owner, const std::shared_ptr<ns::Object>& object)>;
    // The owner's action as a target-action on it; none when the owner is not of the action's class.
    using ActionMaker = std::function<std::optional<TargetAction>(const std::shared_ptr<ns::Object>& owner)>;

    template<typename C, typename V>
    NibBindings& outlet(std::string name, void (C::*setter)(std::shared_ptr<V>))
    {
        return addOutlet(std::move(name), makeSetter<C, V>([setter](C& owner, std::shared_ptr<V> value) { (owner.*setter)(std::move(value)); }));
    }
    template<typename C, typename V>
    NibBindings& outlet(std::string name, void (C::*setter)(const std::shared_ptr<V>&))
    {
        return addOutlet(std::move(name), makeSetter<C, V>([setter](C& owner, std::shared_ptr<V> value) { (owner.*setter)(value); }));
    }
    template<typename C, typename V>
    NibBindings& outlet(std::string name, void (C::*setter)(const std::weak_ptr<V>&))
    {
        return addOutlet(std::move(name), makeSetter<C, V>([setter](C& owner, std::shared_ptr<V> value) { (owner.*setter)(value); }));
    }

    // An action of the owner's class C: void (C::*)() or taking the sender.
    template<typename C, typename Method>
    NibBindings& action(std::string name, Method C::*method)
    {
        m_actions[std::move(name)] = [method](const std::shared_ptr<ns::Object>& owner) -> std::optional<TargetAction> {
            auto typedOwner = std::dynamic_pointer_cast<C>(owner);
            if (!typedOwner)
                return std::nullopt;
            return TargetAction::member(typedOwner, method);
        };
        return *this;
    }

    NibBindings& addOutlet(std::string name, OutletSetter setter);

    const OutletSetter* outletNamed(std::string_view name) const;
    const ActionMaker* actionNamed(std::string_view name) const;

private:
    template<typename Owner, typename V>
    static OutletSetter makeSetter(std::function<void(Owner&, std::shared_ptr<V>)> set)
    {
        return [set = std::move(set)](ns::Object& owner, const std::shared_ptr<ns::Object>& object) {
            auto* typedOwner = dynamic_cast<Owner*>(&owner);
            auto value = std::dynamic_pointer_cast<V>(object);
            if (!typedOwner || (object && !value))
                return false;
            set(*typedOwner, std::move(value));
            return true;
        };
    }

    std::map<std::string, OutletSetter, std::less<>> m_outlets;
    std::map<std::string, ActionMaker, std::less<>> m_actions;
};

}
