#pragma once

#include <functional>
#include <memory>

namespace web {

// The answer to one policy question of the web engine: go on with the response (`use`) or drop
// it (`ignore`). The first answer counts; later ones are ignored. A listener let go without an
// answer uses the response, as the engine would have. Main thread only.
class PolicyDecisionListener {
public:
    // Called with the answer (true: use) when it is given.
    using Answer = std::function<void(bool use)>;

    // Tests make listeners of their own; the web view makes the engine's.
    static std::shared_ptr<PolicyDecisionListener> listenerWithAnswer(Answer answer);
    ~PolicyDecisionListener();
    PolicyDecisionListener(const PolicyDecisionListener&) = delete;
    PolicyDecisionListener& operator=(const PolicyDecisionListener&) = delete;

    void use();
    void ignore();
    bool isAnswered() const { return m_answered; }

private:
    explicit PolicyDecisionListener(Answer answer)
        : m_answer(std::move(answer))
    {
    }
    void answer(bool use);

    Answer m_answer;
    bool m_answered = false;
};

}
