#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextStyle.h"
#include "platform/uikit/TextInput.h"
#include "platform/uikit/View.h"

namespace ui {

class TextViewDelegate;

// A text of several lines that the user edits, such as the body of a message. The text wraps
// within the view's width less its insets and starts at the top. The view does not scroll by
// itself: its owner makes it as tall as sizeThatFits says, or taller, inside a scroll view.
//
// It edits while it is its window's first responder: a tap makes it first responder and puts the
// caret where the tap landed (at the end of the text for a tap below it); typing arrives through
// TextInput, Return breaks the line, Up and Down move along the laid-out lines. The delegate
// (weak) is asked before each change and told after it. Main thread only.
class TextView : public View, public TextInput {
public:
    static std::shared_ptr<TextView> init() { return initWithFrame({}); }
    static std::shared_ptr<TextView> initWithFrame(const cg::Rect& frame);
    ~TextView() override;

    const std::string& text() const { return m_buffer.text(); }
    void setText(std::string text);
    const cg::Font& font() const { return m_font; }
    void setFont(const cg::Font& font);
    const cg::Color& textColor() const { return m_textColor; }
    void setTextColor(const cg::Color& color);
    const cg::EdgeInsets& textContainerInset() const { return m_inset; }
    void setTextContainerInset(const cg::EdgeInsets& inset);

    std::shared_ptr<TextViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate) { m_delegate = delegate; }

    bool isEditing() const override { return m_editing; }
    // A line break.
    bool pressReturn() override;

    // Where the caret stands, in the view's coordinates (its owner scrolls it into view).
    cg::Rect caretRect() const;

    // The width given (the view's own when none), the height that its text needs.
    cg::Size sizeThatFits(cg::Size size) const override;

    bool canBecomeFirstResponder() const override { return isUserInteractionEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void touchesBegan(const TouchSet& touches, const Event& event) override { }
    void touchesMoved(const TouchSet& touches, const Event& event) override { }
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override { }
    void drawRect(cg::Context& context, const cg::Rect& rect) override;

protected:
    TextView() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void didMoveToWindow() override;

    TextBuffer& buffer() override { return m_buffer; }
    const TextBuffer& buffer() const override { return m_buffer; }
    bool shouldReplaceText(ns::Range range, std::string_view replacement) override;
    void didReplaceText() override;
    void selectionDidChange() override;
    std::optional<std::size_t> positionOnNextLine(std::size_t position, bool up) const override;

private:
    // The box the text is laid out in: the bounds less the insets, unbounded below.
    cg::Rect textBox() const;
    cg::TextStyle textStyle() const;

    TextBuffer m_buffer;
    cg::Font m_font = cg::Font::systemFontOfSize(17);
    cg::Color m_textColor = cg::Color::blackColor();
    cg::EdgeInsets m_inset { 8, 5, 8, 5 };
    std::weak_ptr<TextViewDelegate> m_delegate;
    bool m_editing = false;
};

}
