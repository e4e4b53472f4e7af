#pragma once

#include <memory>

#include "platform/foundation/Object.h"
#include "platform/uikit/Forward.h"

namespace ui {

// An object in the responder chain: views, view controllers, windows and the application.
// Touches a view does not handle travel up the chain (a view to its controller when it is the
// controller's root view, else to its superview; a controller to its view's superview or the
// controller that presents or contains it; a window to the application). Main thread only.
class Responder : public ns::Object {
public:
    ~Responder() override;

    // The next object up the chain; empty at its end.
    virtual std::shared_ptr<Responder> nextResponder() const;

    // First responder: the one object of a window that receives typed text. A responder that can
    // become first responder asks the window's current one to resign first.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // The window whose first responder this would be; empty when outside any window.
    virtual std::shared_ptr<Window> responderWindow() const { return nullptr; }

    // Touch handling; the default passes the touches to the next responder.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    // The outlets and actions an interface file may connect on this object, declared by each
    // class that has some; a class calls its base class's declaration first.
    virtual void declareBindings(NibBindings& bindings);

    // This object as a shared T (the object must be owned by a shared_ptr); empty during
    // construction and destruction.
    template<typename T>
    std::shared_ptr<T> sharedAs()
    {
        return std::dynamic_pointer_cast<T>(weak_from_this().lock());
    }
    template<typename T>
    std::shared_ptr<const T> sharedAs() const
    {
        return std::dynamic_pointer_cast<const T>(weak_from_this().lock());
    }

protected:
    Responder() = default;
};

// Asserts (in debug builds) that the caller runs on the main thread.
void assertMainThread();

}
