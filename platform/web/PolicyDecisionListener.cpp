/*
 * Use, ignore and the destructor all go through one private answer, so the stored callback runs at
 * most once; a listener destroyed unanswered answers true.
 */
#include "platform/web/PolicyDecisionListener.h"

namespace web {

std::shared_ptr<PolicyDecisionListener> PolicyDecisionListener::listenerWithAnswer(Answer answer)
{
    return std::shared_ptr<PolicyDecisionListener>(new PolicyDecisionListener(std::move(answer)));
}

PolicyDecisionListener::~PolicyDecisionListener()
{
    answer(true);
}

void PolicyDecisionListener::use()
{
    answer(true);
}

void PolicyDecisionListener::ignore()
{
    answer(false);
}

void PolicyDecisionListener::answer(bool use)
{
    if (m_answered)
        return;
    m_answered = true;
    // The callback is moved out before it is called, which releases it.
    if (auto answer = std::move(m_answer))
        answer(use);
}

}
