/*
 * Builds target-action records and sends them. A block is called directly; a target's action runs
 * only while the weak target can still be locked.
 */
#include "platform/uikit/TargetAction.h"

namespace ui {

TargetAction TargetAction::block(Block action)
{
    TargetAction result;
    result.m_block = std::move(action);
    return result;
}

TargetAction TargetAction::withTarget(std::weak_ptr<void> target, const void* address, Invoker invoke)
{
    TargetAction result;
    result.m_hasTarget = true;
    result.m_target = std::move(target);
    result.m_address = address;
    result.m_invoke = std::move(invoke);
    return result;
}

bool TargetAction::send(const std::shared_ptr<ns::Object>& sender) const
{
    if (!m_hasTarget) {
        if (m_block) {
            auto block = m_block; // the action may remove itself
            block(sender);
        }
        return true;
    }
    // The lock keeps the target alive for the whole call.
    auto target = m_target.lock();
    if (!target)
        return false;
    // Copied like the block, so the invoker survives if the action removes itself during the call.
    auto invoke = m_invoke;
    invoke(const_cast<void*>(m_address), sender);
    return true;
}

}
