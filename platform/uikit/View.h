#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/PassKey.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Rect.h"
#include "platform/uikit/Responder.h"
#include "platform/uikit/UIKitConstants.h"

namespace ui {

// A rectangle of the screen that draws itself and its subviews and takes touches: frame
// (in the superview's coordinates), bounds (its own coordinates: a bounds origin shifts what it
// shows, as a scroll view's offset does), centre and an optional transform about the centre.
// The view owns its subviews (drawn in order, the last on top); its superview is weak.
//
// Initialisers are static factories (`View::initWithFrame`), and every subclass has the same
// two: `initWithFrame(rect)` and the decoding `initWithCoder(coder)` that interface files use.
// A subclass's factory constructs the object and runs `initializeWithFrame` or
// `initializeWithCoder`, virtual steps that each class extends (base first): the first makes
// the class's own subviews and defaults; the second runs the first with the file's frame, then
// reads the file's properties and adds the subviews decoded for it. Set-up that must come after
// those subviews (views added above them) belongs in the factory, after the step.
//
// Layout: `setNeedsLayout` asks for `layoutSubviews` at the end of the current pass of the main
// run loop (or at once with `layoutIfNeeded`); a change of size re-lays the subviews by their
// autoresizing masks. Display: `setNeedsDisplay` marks the view, and its window, for redrawing;
// drawing goes through `drawRect`. Main thread only.
class View : public Responder {
public:
    static std::shared_ptr<View> init() { return initWithFrame({}); }
    static std::shared_ptr<View> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<View> initWithCoder(const Coder& coder);
    ~View() override;

    // Geometry.
    cg::Rect frame() const;
    virtual void setFrame(const cg::Rect& frame);
    const cg::Rect& bounds() const { return m_bounds; }
    virtual void setBounds(const cg::Rect& bounds);
    cg::Point center() const { return m_center; }
    void setCenter(cg::Point center);
    const cg::AffineTransform& transform() const { return m_transform; }
    void setTransform(const cg::AffineTransform& transform);

    // Appearance.
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    const std::optional<cg::Color>& backgroundColor() const { return m_backgroundColor; }
    virtual void setBackgroundColor(std::optional<cg::Color> color);
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    const cg::Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const cg::Color& color);
    ViewContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ViewContentMode mode);
    // The colour that controls draw their accents in (the system blue unless set).
    cg::Color tintColor() const;
    void setTintColor(std::optional<cg::Color> color);

    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    // This view when its tag matches, else the first match among the subviews, depth first.
    std::shared_ptr<View> viewWithTag(long tag);

    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }

    // The tree.
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    // The window the view is in; empty when it is in none.
    std::shared_ptr<Window> window() const;
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewBelowSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void exchangeSubviewAtIndexWithSubviewAtIndex(std::size_t first, std::size_t second);
    bool isDescendantOfView(const View* view) const;

    // Autoresizing.
    AutoresizingMask autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(AutoresizingMask mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool autoresizes) { m_autoresizesSubviews = autoresizes; }

    // Layout.
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return m_needsLayout; }
    virtual void layoutSubviews() { }
    virtual cg::Size sizeThatFits(cg::Size size) const;
    void sizeToFit();

    // Display.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const cg::Rect& rect);
    bool needsDisplay() const { return m_needsDisplay; }
    // Draws the view's own content (after its background) in its bounds coordinates.
    virtual void drawRect(cg::Context& context, const cg::Rect& rect);
    // Draws the view with its subviews: background, border, content, subviews; alpha, hidden
    // and clipping respected. The context's origin must be the view's bounds origin.
    void drawHierarchy(cg::Context& context);

    // Coordinates. An empty view means the window (or the root of the view's tree).
    cg::Point convertPointToView(cg::Point point, const std::shared_ptr<const View>& view) const;
    cg::Point convertPointFromView(cg::Point point, const std::shared_ptr<const View>& view) const;
    cg::Rect convertRectToView(const cg::Rect& rect, const std::shared_ptr<const View>& view) const;
    cg::Rect convertRectFromView(const cg::Rect& rect, const std::shared_ptr<const View>& view) const;

    // Touches. `point` is in the view's coordinates. Hidden views, views with an alpha below
    // 0.01 and views without user interaction are skipped, with their subviews; the subviews
    // are asked from the top one down.
    virtual std::shared_ptr<View> hitTest(cg::Point point, const Event* event);
    virtual bool pointInside(cg::Point point, const Event* event) const;

    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }

    // The controller whose root view this is; empty for other views.
    std::shared_ptr<ViewController> viewController() const { return m_viewController.lock(); }
    void setViewController(const std::shared_ptr<ViewController>& controller) { m_viewController = controller; }

    // Responder.
    std::shared_ptr<Responder> nextResponder() const override;
    std::shared_ptr<Window> responderWindow() const override { return window(); }

    // Hooks around moves in the tree.
    virtual void willMoveToSuperview(const std::shared_ptr<View>& superview) { }
    virtual void didMoveToSuperview() { }
    virtual void willMoveToWindow(const std::shared_ptr<Window>& window) { }
    virtual void didMoveToWindow() { }
    virtual void didAddSubview(const std::shared_ptr<View>& subview) { }
    virtual void willRemoveSubview(const std::shared_ptr<View>& subview) { }
    // Called on every view of an interface file once all its objects are connected.
    virtual void awakeFromNib() { }
    // An interface file's "delegate" (or "dataSource", ...) connection to `target`: a view with
    // such a link sets it when the target implements the protocol. False when it can't.
    virtual bool connectNibDelegate(std::string_view name, const std::shared_ptr<ns::Object>& target);

    // Animations: the changes are applied at once; the completion runs (with true) after the
    // duration on the clock.
    static void animateWithDuration(double duration, const std::function<void()>& animations,
        std::function<void(bool finished)> completion = {});
    static void animateWithDuration(double duration, double delay, unsigned options,
        const std::function<void()>& animations, std::function<void(bool finished)> completion = {});
    // A named animation block: the changes between begin and commit are applied at once, so
    // the two only mark the block.
    static void beginAnimations(std::string_view name) { }
    static void commitAnimations() { }
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    // The layout pass over a tree (the window's end-of-pass work). True when some view of the
    // tree was laid out.
    bool layoutSubtreeIfNeeded(ns::PassKey<Window>) { return layoutSubtreeIfNeeded(); }
    bool subtreeNeedsLayout() const { return m_subtreeNeedsLayout; }

protected:
    View();

    // The initialisers' steps. Each class that overrides one calls its base class's first.
    virtual void initializeWithFrame(const cg::Rect& frame);
    // Reads the properties of an interface file's object and adds its decoded subviews.
    virtual void initializeWithCoder(const Coder& coder);

    // Draws above the subviews (in bounds coordinates, within the view's clip).
    virtual void drawAfterSubviews(cg::Context& context) { }

    // Called after the bounds changed (origin or size).
    virtual void boundsDidChange(const cg::Rect& oldBounds);

    // Marks the area of this view as changed for the window's next redraw.
    void invalidate();

    // A view's transform to its superview's bounds coordinates, and back.
    cg::Point convertToSuperview(cg::Point point) const;
    cg::Point convertFromSuperview(cg::Point point) const;

private:
    // The layout pass itself, for the window's key and the view's own layoutIfNeeded.
    bool layoutSubtreeIfNeeded();

    void resizeSubviewsWithOldSize(cg::Size oldSize);
    void autoresizeWithSuperviewOldSize(cg::Size oldSize, cg::Size newSize);
    void attach(const std::shared_ptr<View>& view, std::size_t index);
    void detachFromSuperview();
    void notifyWindowChange(const std::shared_ptr<Window>& newWindow, bool before);
    void markSubtreeNeedsLayout();
    void requestPass();

    std::weak_ptr<View> m_superview;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
    std::weak_ptr<ViewController> m_viewController;

    cg::Point m_center;
    cg::Rect m_bounds;
    cg::AffineTransform m_transform;

    bool m_hidden = false;
    double m_alpha = 1.0;
    bool m_opaque = true;
    std::optional<cg::Color> m_backgroundColor;
    bool m_clipsToBounds = false;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    cg::Color m_borderColor = cg::Color::blackColor();
    ViewContentMode m_contentMode = ViewContentModeScaleToFill;
    std::optional<cg::Color> m_tintColor;
    long m_tag = 0;
    bool m_userInteractionEnabled = true;
    bool m_multipleTouchEnabled = false;
    bool m_exclusiveTouch = false;
    AutoresizingMask m_autoresizingMask = ViewAutoresizingNone;
    bool m_autoresizesSubviews = true;

    bool m_needsLayout = true;
    bool m_subtreeNeedsLayout = true;
    bool m_needsDisplay = true;
};

}
