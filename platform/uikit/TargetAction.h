#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "platform/foundation/Object.h"

namespace ui {

// One target-action pair as controls, bar button items and gesture recognisers keep them: a
// target held weakly (its action is skipped once it has gone) or no target at all (a block held
// as it is), and an action that receives the sender. Member functions of the target may take no
// argument or the sender as any shared type (it is cast; a sender of another type arrives empty).
class TargetAction {
public:
    using Block = std::function<void(const std::shared_ptr<ns::Object>& sender)>;
    using Invoker = std::function<void(void* target, const std::shared_ptr<ns::Object>& sender)>;

    // An action without a target: the block is kept and always called.
    static TargetAction block(Block action);

    // An action on a target held weakly; `invoke` receives the target's address as given.
    static TargetAction withTarget(std::weak_ptr<void> target, const void* address, Invoker invoke);

    // A member function of the target: void (T::*)(), or void (T::*)(std::shared_ptr<S>) with or
    // without const& — the sender is cast to S.
    template<typename T, typename Method>
    static TargetAction member(const std::shared_ptr<T>& target, Method method)
    {
        return withTarget(target, target.get(), [method](void* t, const std::shared_ptr<ns::Object>& sender) {
            callMember(static_cast<T*>(t), method, sender);
        });
    }

    // A block with a weak target: called with the target while it lives.
    template<typename T>
    static TargetAction withTarget(const std::shared_ptr<T>& target, std::function<void(T&, const std::shared_ptr<ns::Object>&)> action)
    {
        return withTarget(target, target.get(), [action = std::move(action)](void* t, const std::shared_ptr<ns::Object>& sender) {
            action(*static_cast<T*>(t), sender);
        });
    }

    // The target's address (null for a block), for removal by target.
    const void* target() const { return m_address; }
    bool hasTarget() const { return m_hasTarget; }
    // False when the target has gone.
    bool isAlive() const { return !m_hasTarget || !m_target.expired(); }

    // Calls the action, keeping the target alive for the call; false when the target has gone.
    bool send(const std::shared_ptr<ns::Object>& sender) const;

    // Adapts a member function (of T or of a base class C) to the sender.
    template<typename T, typename C, typename R>
    static void callMember(T* self, R (C::*method)(), const std::shared_ptr<ns::Object>&)
    {
        (self->*method)();
    }
    template<typename T, typename C, typename R, typename S>
    static void callMember(T* self, R (C::*method)(std::shared_ptr<S>), const std::shared_ptr<ns::Object>& sender)
    {
        (self->*method)(castSender<S>(sender));
    }
    template<typename T, typename C, typename R, typename S>
    static void callMember(T* self, R (C::*method)(const std::shared_ptr<S>&), const std::shared_ptr<ns::Object>& sender)
    {
        (self->*method)(castSender<S>(sender));
    }

    template<typename S>
    static std::shared_ptr<S> castSender(const std::shared_ptr<ns::Object>& sender)
    {
        if constexpr (std::is_same_v<S, ns::Object>)
            return sender;
        else
            return std::dynamic_pointer_cast<S>(sender);
    }

private:
    TargetAction() = default;

    bool m_hasTarget = false;
    std::weak_ptr<void> m_target;
    const void* m_address = nullptr;
    Invoker m_invoke;
    Block m_block;
};

}
