/*
 * Gives responders their default behaviour. Touch events pass to nextResponder, which is empty
 * here, so a plain Responder drops them. First-responder status lives in the window, which these
 * methods query and update, all on the main thread.
 */
#include "platform/uikit/Responder.h"

#include <cassert>

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/Window.h"

namespace ui {

void assertMainThread()
{
    // The main thread is the process's first thread, unless a test attached the loop elsewhere.
    assert(ns::isMainThread());
}

Responder::~Responder() = default;

std::shared_ptr<Responder> Responder::nextResponder() const
{
    return nullptr;
}

bool Responder::becomeFirstResponder()
{
    assertMainThread();
    if (!canBecomeFirstResponder())
        return false;
    auto window = responderWindow();
    if (!window)
        return false;
    auto current = window->firstResponder();
    // Already first, it succeeds without asking anyone to resign.
    if (current.get() == this)
        return true;
    // If the current first responder refuses to resign, this one does not take over.
    if (current && !current->resignFirstResponder())
        return false;
    window->setFirstResponder(sharedAs<Responder>());
    return true;
}

bool Responder::resignFirstResponder()
{
    assertMainThread();
    if (!canResignFirstResponder())
        return false;
    auto window = responderWindow();
    // Clears the window's first responder only when it is this object; resigning when not first
    // still returns true.
    if (window && window->firstResponder().get() == this)
        window->setFirstResponder(nullptr);
    return true;
}

bool Responder::isFirstResponder() const
{
    auto window = responderWindow();
    return window && window->firstResponder().get() == this;
}

void Responder::touchesBegan(const TouchSet& touches, const Event& event)
{
    if (auto next = nextResponder())
        next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (auto next = nextResponder())
        next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (auto next = nextResponder())
        next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const TouchSet& touches, const Event& event)
{
    if (auto next = nextResponder())
        next->touchesCancelled(touches, event);
}

void Responder::declareBindings(NibBindings&)
{
}

}
