#pragma once

namespace ns {

// A pass-key: a member that only one collaborator may call takes a PassKey<Collaborator> as its
// first parameter. Only that class can make one (`{}` inside its own members), so the compiler
// keeps every other caller out, where a comment could only ask them to stay away.
//
//     void layoutSubtreeIfNeeded(ns::PassKey<Window>);   // Window: view->layoutSubtreeIfNeeded({});
template<typename T>
class PassKey {
    friend T;
    PassKey() { }

public:
    PassKey(const PassKey&) = default;
    PassKey& operator=(const PassKey&) = delete;
};

}
