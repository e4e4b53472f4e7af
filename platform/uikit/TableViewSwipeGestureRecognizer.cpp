/*
 * A pan that records the window point where its touch went down and leaves the decision to begin
 * to the caller's predicate. Reset clears the point, so each gesture records its own.
 */
#include "platform/uikit/TableViewSwipeGestureRecognizer.h"

namespace ui {

std::shared_ptr<TableViewSwipeGestureRecognizer> TableViewSwipeGestureRecognizer::initWithPredicate(Predicate predicate)
{
    auto recognizer = std::shared_ptr<TableViewSwipeGestureRecognizer>(new TableViewSwipeGestureRecognizer());
    recognizer->m_predicate = std::move(predicate);
    return recognizer;
}

void TableViewSwipeGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event)
{
    // Only the first touch of a possible gesture sets the point; later fingers leave it.
    if (state() == GestureRecognizerStatePossible && !m_touchDown)
        m_touchDown = locationInView(nullptr);
    PanGestureRecognizer::touchesBegan(touches, event);
}

void TableViewSwipeGestureRecognizer::reset()
{
    PanGestureRecognizer::reset();
    m_touchDown.reset();
}

bool TableViewSwipeGestureRecognizer::canBeginAt(cg::Point windowPoint, cg::Point movement) const
{
    // Without a predicate the swipe never begins.
    return m_predicate && m_predicate(windowPoint, movement);
}

}
