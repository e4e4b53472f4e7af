/*
 * Implements the base view. Views form a tree: parents own their subviews, and each subview points
 * back to its parent weakly. Geometry is stored as center, bounds and transform, and the frame is
 * derived from them. A change of bounds size autoresizes the subviews. Layout and display are
 * deferred: the view sets flags and damages the window, which wakes the main run loop, and a pass
 * run elsewhere later calls layoutSubtreeIfNeeded and drawHierarchy. Changes that move pixels
 * invalidate before and after the change, so both the old and the new area are damaged. Animations
 * apply their changes at once and only delay the completion.
 */
#include "platform/uikit/View.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <cairo.h>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Path.h"
#include "platform/uikit/Coder.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

namespace ui {

namespace {

// Whether animations take their time (main thread only).
bool& animationsEnabled()
{
    // A process-wide flag; View only reads it to decide how long completions wait.
    static bool enabled = true;
    return enabled;
}

// The centre of the bounds in the view's own coordinates, so a non-zero bounds origin (an offset
// of the content) is taken into account.
cg::Point boundsCenter(const cg::Rect& bounds)
{
    return { bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2 };
}

// Moves one axis of a frame for a change of the superview's length, sharing the change among the
// flexible parts (left margin, length, right margin) in proportion to their lengths.
void autoresizeAxis(double oldLength, double newLength, double& origin, double& length,
    bool flexibleMin, bool flexibleLength, bool flexibleMax)
{
    // Example: the superview grows from 300 to 400 for a view at origin 20 with width 100, with a
    // flexible width and a flexible right margin. The right margin is 300 − 20 − 100 = 180, so the
    // total is 280 and the width gains 100 × 100/280 ≈ 35.7. The origin stays put, and the right
    // margin takes the rest implicitly.
    double delta = newLength - oldLength;
    int flexible = int(flexibleMin) + int(flexibleLength) + int(flexibleMax);
    if (delta == 0 || flexible == 0)
        return;
    double minMargin = origin;
    double maxMargin = oldLength - origin - length;
    double parts[3] = { flexibleMin ? minMargin : 0, flexibleLength ? length : 0, flexibleMax ? maxMargin : 0 };
    bool flags[3] = { flexibleMin, flexibleLength, flexibleMax };
    double total = parts[0] + parts[1] + parts[2];
    double share[3];
    for (int i = 0; i < 3; ++i) {
        if (!flags[i])
            share[i] = 0;
        else if (total > 0)
            share[i] = parts[i] / total;
        else
            share[i] = 1.0 / flexible;
    }
    origin += delta * share[0];
    length += delta * share[1];
}

}

View::View() = default;

View::~View() = default;

std::shared_ptr<View> View::initWithFrame(const cg::Rect& frame)
{
    std::shared_ptr<View> view(new View);
    view->initializeWithFrame(frame);
    return view;
}

std::shared_ptr<View> View::initWithCoder(const Coder& coder)
{
    std::shared_ptr<View> view(new View);
    view->initializeWithCoder(coder);
    return view;
}

// Only the frame is set here; subclasses add their own setup in overrides.
void View::initializeWithFrame(const cg::Rect& frame)
{
    setFrame(frame);
}

void View::initializeWithCoder(const Coder& coder)
{
    // Keys that are absent leave the defaults in place, and a missing frame gives an empty
    // rectangle. The frame is set through the virtual initialiser, so subclass setup runs too.
    initializeWithFrame(coder.decodeRectForKey("frame").value_or(cg::Rect {}));
    if (auto tag = coder.decodeIntegerForKey("tag"))
        setTag(*tag);
    if (auto hidden = coder.decodeBoolForKey("hidden"))
        setHidden(*hidden);
    if (auto alpha = coder.decodeDoubleForKey("alpha"))
        setAlpha(*alpha);
    if (auto color = coder.decodeColorForKey("backgroundColor"))
        setBackgroundColor(*color);
    if (coder.containsValueForKey("autoresizingMask")) {
        // The mask may be a list of names or an integer. The name at index n sets bit n, so
        // ["flexibleWidth", "flexibleHeight"] gives bits 1 and 4, which is 18. An unknown entry is
        // reported and skipped, and the rest are still applied.
        static const std::vector<std::string_view> names = { "flexibleLeftMargin", "flexibleWidth", "flexibleRightMargin",
            "flexibleTopMargin", "flexibleHeight", "flexibleBottomMargin" };
        const auto& value = coder.decodeObjectForKey("autoresizingMask");
        if (auto* list = value.asArray()) {
            AutoresizingMask mask = 0;
            for (auto& entry : *list) {
                auto it = entry.asString() ? std::find(names.begin(), names.end(), *entry.asString()) : names.end();
                if (it == names.end())
                    coder.reportInvalid("autoresizingMask");
                else
                    mask |= 1u << (it - names.begin());
            }
            setAutoresizingMask(mask);
        } else if (auto mask = coder.decodeIntegerForKey("autoresizingMask")) {
            // The integer form is used as it is, with no range check.
            setAutoresizingMask(static_cast<AutoresizingMask>(*mask));
        }
    }
    // A name's position in this list becomes the ViewContentMode value, so the list must follow
    // the enum order 0–12.
    if (auto mode = coder.decodeEnumForKey("contentMode", { "scaleToFill", "scaleAspectFit", "scaleAspectFill", "redraw", "center", "top", "bottom", "left", "right", "topLeft", "topRight", "bottomLeft", "bottomRight" }))
        setContentMode(static_cast<ViewContentMode>(*mode));
    if (auto enabled = coder.decodeBoolForKey("userInteractionEnabled"))
        setUserInteractionEnabled(*enabled);
    if (auto clips = coder.decodeBoolForKey("clipsToBounds"))
        setClipsToBounds(*clips);
    if (auto opaque = coder.decodeBoolForKey("opaque"))
        setOpaque(*opaque);
    if (auto radius = coder.decodeDoubleForKey("cornerRadius"))
        setCornerRadius(*radius);
    if (auto width = coder.decodeDoubleForKey("borderWidth"))
        setBorderWidth(*width);
    if (auto color = coder.decodeColorForKey("borderColor"))
        setBorderColor(*color);
    if (auto color = coder.decodeColorForKey("tintColor"))
        setTintColor(*color);
    // Subviews are added in the coder's order, so the first one ends up at the back.
    for (auto& subview : coder.subviews())
        addSubview(subview);
}

// MARK: Geometry

cg::Rect View::frame() const
{
    // Example: a 100×40 bounds with its center at (60, 30) and no transform gives a frame of (10,
    // 10, 100, 40). With a transform, the result is the transform applied to the rect centred on
    // the origin.
    cg::Rect local { -m_bounds.size.width / 2, -m_bounds.size.height / 2, m_bounds.size.width, m_bounds.size.height };
    if (!m_transform.isIdentity())
        local = m_transform.apply(local);
    return local.offsetBy(m_center.x, m_center.y);
}

// The transform is not taken into account: the given size becomes the bounds size as it is, and
// the bounds origin is kept.
void View::setFrame(const cg::Rect& frame)
{
    invalidate();
    cg::Rect old = m_bounds;
    m_center = { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 };
    m_bounds.size = frame.size;
    // Only the size can differ here, so boundsDidChange runs only when the size changes.
    if (old != m_bounds)
        boundsDidChange(old);
    invalidate();
}

void View::setBounds(const cg::Rect& bounds)
{
    if (bounds == m_bounds)
        return;
    invalidate();
    cg::Rect old = m_bounds;
    m_bounds = bounds;
    boundsDidChange(old);
    invalidate();
}

void View::boundsDidChange(const cg::Rect& oldBounds)
{
    // A change of origin alone (scrolling the content) only damages the view; a change of size
    // also autoresizes the subviews and requests layout.
    if (oldBounds.size != m_bounds.size) {
        if (m_autoresizesSubviews)
            resizeSubviewsWithOldSize(oldBounds.size);
        setNeedsLayout();
        if (m_contentMode == ViewContentModeRedraw)
            setNeedsDisplay();
    }
}

void View::setCenter(cg::Point center)
{
    if (center == m_center)
        return;
    invalidate();
    m_center = center;
    invalidate();
}

void View::setTransform(const cg::AffineTransform& transform)
{
    invalidate();
    m_transform = transform;
    invalidate();
}

void View::resizeSubviewsWithOldSize(cg::Size oldSize)
{
    // Iterates a copy so that subviews added or removed while they resize do not disturb the loop.
    auto subviews = m_subviews;
    for (auto& subview : subviews)
        subview->autoresizeWithSuperviewOldSize(oldSize, m_bounds.size);
}

void View::autoresizeWithSuperviewOldSize(cg::Size oldSize, cg::Size newSize)
{
    if (m_autoresizingMask == ViewAutoresizingNone)
        return;
    // Works on the frame in the superview's coordinates, one axis at a time, and then sets it
    // back.
    cg::Rect f = frame();
    auto mask = m_autoresizingMask;
    autoresizeAxis(oldSize.width, newSize.width, f.origin.x, f.size.width,
        mask & ViewAutoresizingFlexibleLeftMargin, mask & ViewAutoresizingFlexibleWidth, mask & ViewAutoresizingFlexibleRightMargin);
    autoresizeAxis(oldSize.height, newSize.height, f.origin.y, f.size.height,
        mask & ViewAutoresizingFlexibleTopMargin, mask & ViewAutoresizingFlexibleHeight, mask & ViewAutoresizingFlexibleBottomMargin);
    setFrame(f);
}

// MARK: Appearance

void View::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    invalidate();
    m_hidden = hidden;
    invalidate();
}

void View::setAlpha(double alpha)
{
    // Example: 1.5 becomes 1 and −0.2 becomes 0, so values that clamp to the current one cause no
    // redraw.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    invalidate();
}

void View::setBackgroundColor(std::optional<cg::Color> color)
{
    m_backgroundColor = std::move(color);
    invalidate();
}

void View::setClipsToBounds(bool clips)
{
    m_clipsToBounds = clips;
    invalidate();
}

void View::setCornerRadius(double radius)
{
    m_cornerRadius = std::max(0.0, radius);
    invalidate();
}

void View::setBorderWidth(double width)
{
    m_borderWidth = std::max(0.0, width);
    invalidate();
}

void View::setBorderColor(const cg::Color& color)
{
    m_borderColor = color;
    invalidate();
}

void View::setContentMode(ViewContentMode mode)
{
    m_contentMode = mode;
    setNeedsDisplay();
}

cg::Color View::tintColor() const
{
    // Walks up the superviews, and the first tint set explicitly wins. When none is found, the
    // colour below is returned.
    for (auto* view = this; view; view = view->m_superview.lock().get()) {
        if (view->m_tintColor)
            return *view->m_tintColor;
    }
    return cg::Color::rgba(0, 122.0 / 255, 1);
}

void View::setTintColor(std::optional<cg::Color> color)
{
    m_tintColor = std::move(color);
    // Only this view is marked for display; subviews that inherit the tint are not marked by this
    // call.
    setNeedsDisplay();
}

std::shared_ptr<View> View::viewWithTag(long tag)
{
    // Searches depth first: this view is checked first, then each subview's whole subtree in
    // order, and the first match is returned.
    if (m_tag == tag)
        return sharedAs<View>();
    for (auto& subview : m_subviews) {
        if (auto found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

// MARK: The tree

std::shared_ptr<Window> View::window() const
{
    // Climbs to the root of the tree, keeping each parent alive through holder while it is used.
    // The result is empty unless that root is a Window.
    const View* view = this;
    std::shared_ptr<View> holder;
    while (true) {
        auto parent = view->m_superview.lock();
        if (!parent)
            break;
        holder = std::move(parent);
        view = holder.get();
    }
    if (auto* window = dynamic_cast<const Window*>(view))
        return std::const_pointer_cast<Window>(window->sharedAs<Window>());
    return nullptr;
}

bool View::isDescendantOfView(const View* view) const
{
    if (!view)
        return false;
    for (auto current = sharedAs<View>(); current; current = current->superview()) {
        if (current.get() == view)
            return true;
    }
    // A view counts as its own descendant.
    return this == view;
}

void View::addSubview(const std::shared_ptr<View>& view)
{
    attach(view, m_subviews.size());
}

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index)
{
    attach(view, index);
}

void View::insertSubviewAboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    // A sibling that is not found puts the new view at the front, on top of the others.
    attach(view, it == m_subviews.end() ? m_subviews.size() : std::size_t(it - m_subviews.begin()) + 1);
}

void View::insertSubviewBelowSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    attach(view, it == m_subviews.end() ? m_subviews.size() : std::size_t(it - m_subviews.begin()));
}

void View::attach(const std::shared_ptr<View>& view, std::size_t index)
{
    assertMainThread();
    // A view cannot be added to itself or to one of its own descendants, since that would make the
    // tree a cycle; in a release build the call just returns.
    if (!view || view.get() == this || isDescendantOfView(view.get())) {
        assert(!"a view can't become its own subview");
        return;
    }
    // A move among the subviews: only the order changes, and no move or window callbacks run.
    if (view->superview().get() == this) {
        // A move among the subviews.
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        std::size_t from = std::size_t(it - m_subviews.begin());
        m_subviews.erase(it);
        // Erasing the view shifts the later indices down by one. Example: moving A in [A, B, C] to
        // index 3 gives from = 0 and index = 2, so the result is [B, C, A].
        if (index > from)
            --index;
        m_subviews.insert(m_subviews.begin() + std::min(index, m_subviews.size()), view);
        view->invalidate();
        return;
    }
    auto self = sharedAs<View>();
    auto newWindow = window();
    // The window change is worked out before the view leaves its old superview.
    bool windowChanges = view->window() != newWindow;
    // The order of calls is: willMoveToSuperview, the window's "before" notices (which resign
    // first responder), detaching from the old parent, inserting here, didMoveToSuperview, the
    // "after" notices, then didAddSubview.
    view->willMoveToSuperview(self);
    if (windowChanges)
        view->notifyWindowChange(newWindow, true);
    view->detachFromSuperview();
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + index, view);
    view->m_superview = self;
    // A subtree that still needs layout passes its flag up the new chain, so the next pass reaches
    // it.
    if (view->m_subtreeNeedsLayout)
        markSubtreeNeedsLayout();
    view->didMoveToSuperview();
    if (windowChanges)
        view->notifyWindowChange(newWindow, false);
    didAddSubview(view);
    setNeedsLayout();
    view->invalidate();
}

// Unlinks the view without notifying it; only the parent hears, through willRemoveSubview.
void View::detachFromSuperview()
{
    auto parent = m_superview.lock();
    if (!parent)
        return;
    auto self = sharedAs<View>();
    parent->willRemoveSubview(self);
    std::erase(parent->m_subviews, self);
    m_superview.reset();
}

void View::removeFromSuperview()
{
    assertMainThread();
    auto parent = superview();
    if (!parent)
        return;
    auto self = sharedAs<View>(); // the superview's reference goes below
    auto oldWindow = window();
    // Damages the area while the window can still be reached from this view.
    invalidate();
    willMoveToSuperview(nullptr);
    if (oldWindow)
        notifyWindowChange(nullptr, true);
    detachFromSuperview();
    didMoveToSuperview();
    if (oldWindow)
        notifyWindowChange(nullptr, false);
    parent->setNeedsLayout();
}

void View::notifyWindowChange(const std::shared_ptr<Window>& newWindow, bool before)
{
    // In the "before" phase a first responder is resigned before the view moves. In both phases a
    // view is told before its subviews, which are walked over a copy.
    if (before) {
        if (isFirstResponder())
            resignFirstResponder();
        willMoveToWindow(newWindow);
    } else {
        didMoveToWindow();
    }
    auto subviews = m_subviews;
    for (auto& subview : subviews)
        subview->notifyWindowChange(newWindow, before);
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view)
{
    // Uses attach's move path, so only the order changes.
    if (view && view->superview().get() == this)
        attach(view, m_subviews.size());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view)
{
    if (view && view->superview().get() == this)
        attach(view, 0);
}

void View::exchangeSubviewAtIndexWithSubviewAtIndex(std::size_t first, std::size_t second)
{
    // Indices out of range are ignored, and only this view's area is damaged; no layout is
    // requested.
    if (first >= m_subviews.size() || second >= m_subviews.size())
        return;
    std::swap(m_subviews[first], m_subviews[second]);
    invalidate();
}

// MARK: Layout and display

void View::markSubtreeNeedsLayout()
{
    // The whole chain up: a layout pass clears a view's flag before it walks the view's subviews.
    m_subtreeNeedsLayout = true;
    for (auto parent = m_superview.lock(); parent; parent = parent->m_superview.lock())
        parent->m_subtreeNeedsLayout = true;
    requestPass();
}

void View::setNeedsLayout()
{
    assertMainThread();
    // Marks this view's own layout; markSubtreeNeedsLayout then marks the way up to the root and
    // asks for a pass.
    m_needsLayout = true;
    m_subtreeNeedsLayout = true;
    markSubtreeNeedsLayout();
}

void View::layoutIfNeeded()
{
    assertMainThread();
    layoutSubtreeIfNeeded();
}

bool View::layoutSubtreeIfNeeded()
{
    if (!m_subtreeNeedsLayout)
        return false;
    // Layout can mark views again, so up to 16 rounds run while this subtree is still marked;
    // after that the flag may be left set for a later pass. The result tells whether any
    // layoutSubviews ran.
    auto self = sharedAs<View>(); // layout code may remove this view from its superview
    bool laidOut = false;
    for (int round = 0; round < 16 && m_subtreeNeedsLayout; ++round) {
        m_subtreeNeedsLayout = false;
        if (m_needsLayout) {
            m_needsLayout = false;
            auto controller = viewController();
            // The controller is dropped when it has a loaded view that is not this view, so the
            // layout hooks run around one view only.
            if (controller && controller->isViewLoaded() && controller->view().get() != this)
                controller = nullptr;
            if (controller)
                controller->viewWillLayoutSubviews();
            layoutSubviews();
            if (controller)
                controller->viewDidLayoutSubviews();
            laidOut = true;
        }
        auto subviews = m_subviews;
        for (auto& subview : subviews) {
            // Subviews that were removed by an earlier layout in this round are skipped.
            if (subview->superview().get() == this)
                laidOut |= subview->layoutSubtreeIfNeeded();
        }
    }
    return laidOut;
}

cg::Size View::sizeThatFits(cg::Size) const
{
    // The default ignores the size it is given and returns the current bounds size.
    return m_bounds.size;
}

void View::sizeToFit()
{
    cg::Rect f = frame();
    // The frame's origin is kept, and only the size changes.
    f.size = sizeThatFits(m_bounds.size);
    setFrame(f);
}

void View::setNeedsDisplay()
{
    assertMainThread();
    m_needsDisplay = true;
    invalidate();
}

void View::setNeedsDisplayInRect(const cg::Rect& rect)
{
    assertMainThread();
    m_needsDisplay = true;
    // Unlike invalidate, only the given rect is damaged, converted into window coordinates.
    if (auto w = window())
        w->addDamage(convertRectToView(rect, nullptr));
    requestPass();
}

void View::invalidate()
{
    auto w = window();
    // Without a window nothing is damaged; callers' flags such as m_needsDisplay stay set all the
    // same.
    if (!w)
        return;
    w->addDamage(convertRectToView(m_bounds, nullptr));
    requestPass();
}

void View::requestPass()
{
    auto& loop = ns::RunLoop::main();
    // During a pass the run loop is not woken again.
    if (!loop.isInPass())
        loop.wakeUp();
}

void View::drawRect(cg::Context&, const cg::Rect&)
{
}

void View::drawHierarchy(cg::Context& context)
{
    // The order is: background, clip, drawRect, subviews, drawAfterSubviews, then the border
    // outside the clip. With an alpha below 1 everything is drawn into a cairo group and painted
    // once with that alpha, so overlapping subviews do not show through each other.
    if (m_hidden || m_alpha <= 0)
        return;
    auto guard = context.saveScope();
    cairo_t* cr = context.cairo();
    bool group = m_alpha < 1.0;
    if (group)
        cairo_push_group(cr);

    cg::CornerRadii radii(m_cornerRadius);
    // A pattern colour is drawn even when its alpha component is 0.
    if (m_backgroundColor && (m_backgroundColor->alphaComponent() > 0 || m_backgroundColor->isPattern())) {
        context.setFillColor(*m_backgroundColor);
        if (m_cornerRadius > 0)
            context.fillRoundedRect(m_bounds, radii);
        else
            context.fillRect(m_bounds);
    }
    {
        auto clipGuard = context.saveScope();
        if (m_clipsToBounds) {
            if (m_cornerRadius > 0) {
                cg::Path path;
                path.addRoundedRect(m_bounds, radii);
                context.clipToPath(path);
            } else {
                context.clipToRect(m_bounds);
            }
        }
        {
            auto drawGuard = context.saveScope();
            drawRect(context, m_bounds);
        }
        for (auto& subview : m_subviews) {
            if (subview->m_hidden || subview->m_alpha <= 0)
                continue;
            auto childGuard = context.saveScope();
            // Moves to the subview's center, applies its transform, then shifts by its bounds
            // centre, so the subview draws in its own bounds coordinates, matching
            // convertToSuperview.
            context.translateCTM(subview->m_center.x, subview->m_center.y);
            if (!subview->m_transform.isIdentity())
                context.concatCTM(subview->m_transform);
            cg::Point c = boundsCenter(subview->m_bounds);
            context.translateCTM(-c.x, -c.y);
            subview->drawHierarchy(context);
        }
        drawAfterSubviews(context);
    }
    if (m_borderWidth > 0) {
        context.setStrokeColor(m_borderColor);
        context.setLineWidth(m_borderWidth);
        // The stroke is inset by half its width so it stays inside the bounds, and the corner
        // radius shrinks by the same amount.
        cg::Rect inner = m_bounds.insetBy(m_borderWidth / 2, m_borderWidth / 2);
        if (m_cornerRadius > 0)
            context.strokeRoundedRect(inner, cg::CornerRadii(std::max(0.0, m_cornerRadius - m_borderWidth / 2)));
        else
            context.strokeRect(inner);
    }

    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, m_alpha);
    }
    m_needsDisplay = false;
}

// MARK: Coordinates

cg::Point View::convertToSuperview(cg::Point point) const
{
    // Example: with a 100×40 bounds at origin (0, 0) and its center at (60, 30), the point (0, 0)
    // becomes local (−50, −20), which is (10, 10) in the superview.
    cg::Point c = boundsCenter(m_bounds);
    cg::Point local { point.x - c.x, point.y - c.y };
    if (!m_transform.isIdentity())
        local = m_transform.apply(local);
    return { local.x + m_center.x, local.y + m_center.y };
}

cg::Point View::convertFromSuperview(cg::Point point) const
{
    cg::Point local { point.x - m_center.x, point.y - m_center.y };
    if (!m_transform.isIdentity()) {
        // A transform with no inverse is skipped, and the point is used untransformed.
        if (auto inverse = m_transform.inverted())
            local = inverse->apply(local);
    }
    cg::Point c = boundsCenter(m_bounds);
    return { local.x + c.x, local.y + c.y };
}

cg::Point View::convertPointToView(cg::Point point, const std::shared_ptr<const View>& view) const
{
    auto self = sharedAs<const View>();
    if (!self)
        return point; // not yet owned: in no tree
    // Up to the root of this view's tree...
    for (auto current = self; current->superview(); current = current->superview())
        point = current->convertToSuperview(point);
    if (!view)
        return point;
    // ...and down to the other view (two trees share their roots' coordinates).
    std::vector<std::shared_ptr<const View>> chain;
    // The chain stops below the other tree's root, whose coordinates the point is already in; the
    // conversions are then applied from the top down.
    for (auto current = view; current && current->superview(); current = current->superview())
        chain.push_back(current);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        point = (*it)->convertFromSuperview(point);
    return point;
}

cg::Point View::convertPointFromView(cg::Point point, const std::shared_ptr<const View>& view) const
{
    auto self = sharedAs<const View>();
    if (!self)
        return point; // not yet owned: in no tree
    if (view)
        return view->convertPointToView(point, self);
    // With no view, the point is taken in the root coordinates of this view's tree.
    std::vector<std::shared_ptr<const View>> chain;
    for (auto current = self; current->superview(); current = current->superview())
        chain.push_back(current);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        point = (*it)->convertFromSuperview(point);
    return point;
}

cg::Rect View::convertRectToView(const cg::Rect& rect, const std::shared_ptr<const View>& view) const
{
    // All four corners are converted and their bounding box is returned, so a rotated view gives
    // the rectangle that encloses it.
    cg::Point a = convertPointToView(rect.origin, view);
    cg::Point b = convertPointToView({ rect.maxX(), rect.maxY() }, view);
    cg::Point c = convertPointToView({ rect.minX(), rect.maxY() }, view);
    cg::Point d = convertPointToView({ rect.maxX(), rect.minY() }, view);
    double minX = std::min({ a.x, b.x, c.x, d.x }), maxX = std::max({ a.x, b.x, c.x, d.x });
    double minY = std::min({ a.y, b.y, c.y, d.y }), maxY = std::max({ a.y, b.y, c.y, d.y });
    return { minX, minY, maxX - minX, maxY - minY };
}

cg::Rect View::convertRectFromView(const cg::Rect& rect, const std::shared_ptr<const View>& view) const
{
    cg::Point a = convertPointFromView(rect.origin, view);
    cg::Point b = convertPointFromView({ rect.maxX(), rect.maxY() }, view);
    cg::Point c = convertPointFromView({ rect.minX(), rect.maxY() }, view);
    cg::Point d = convertPointFromView({ rect.maxX(), rect.minY() }, view);
    double minX = std::min({ a.x, b.x, c.x, d.x }), maxX = std::max({ a.x, b.x, c.x, d.x });
    double minY = std::min({ a.y, b.y, c.y, d.y }), maxY = std::max({ a.y, b.y, c.y, d.y });
    return { minX, minY, maxX - minX, maxY - minY };
}

// MARK: Touches

std::shared_ptr<View> View::hitTest(cg::Point point, const Event* event)
{
    // Hidden views, views with an alpha below 0.01 and non-interactive views are ignored together
    // with their subtrees. A point outside the bounds misses subviews too, even where they stick
    // out.
    if (m_hidden || m_alpha < 0.01 || !m_userInteractionEnabled)
        return nullptr;
    if (!pointInside(point, event))
        return nullptr;
    auto subviews = m_subviews;
    // Tests from the front: the last subview is drawn on top, so it is tested first.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto hit = (*it)->hitTest((*it)->convertFromSuperview(point), event))
            return hit;
    }
    return sharedAs<View>();
}

bool View::pointInside(cg::Point point, const Event*) const
{
    return m_bounds.containsPoint(point);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer)
{
    if (!recognizer)
        return;
    // A recogniser belongs to one view at a time, so it is taken from its old view first.
    if (auto old = recognizer->view(); old && old.get() != this)
        old->removeGestureRecognizer(recognizer);
    if (std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer) == m_gestureRecognizers.end())
        m_gestureRecognizers.push_back(recognizer);
    recognizer->setView({}, sharedAs<View>());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer)
{
    auto it = std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer);
    if (it == m_gestureRecognizers.end())
        return;
    m_gestureRecognizers.erase(it);
    recognizer->setView({}, nullptr);
}

std::shared_ptr<Responder> View::nextResponder() const
{
    // A controller is the next responder only for the loaded view that is its own; any other view
    // passes to its superview.
    if (auto controller = m_viewController.lock()) {
        if (controller->isViewLoaded() && controller->view().get() == this)
            return controller;
    }
    return m_superview.lock();
}

bool View::connectNibDelegate(std::string_view, const std::shared_ptr<ns::Object>&)
{
    return false;
}

// MARK: Animations

void View::animateWithDuration(double duration, const std::function<void()>& animations, std::function<void(bool)> completion)
{
    animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

// The options are ignored. The changes are applied at once, with no interpolation, and the
// completion runs with true after the duration, or at once when animations are disabled. A delay
// re-dispatches the call, which then comes back through the overload with no delay.
void View::animateWithDuration(double duration, double delay, unsigned, const std::function<void()>& animations,
    std::function<void(bool)> completion)
{
    assertMainThread();
    if (delay > 0) {
        ns::dispatchAfter(delay, [duration, animations, completion = std::move(completion)]() mutable {
            animateWithDuration(duration, animations, std::move(completion));
        });
        return;
    }
    if (animations)
        animations();
    if (completion) {
        // A negative duration waits 0.
        double wait = animationsEnabled() ? std::max(0.0, duration) : 0.0;
        ns::dispatchAfter(wait, [completion = std::move(completion)] { completion(true); });
    }
}

void View::setAnimationsEnabled(bool enabled)
{
    animationsEnabled() = enabled;
}

bool View::areAnimationsEnabled()
{
    return animationsEnabled();
}

}
