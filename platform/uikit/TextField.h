#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/TextInput.h"

namespace ui {

// A one-line text field. It edits while it is its window's first responder: a tap makes it
// first responder with the caret at the end of its text, and a tap while it edits puts the caret
// where it landed. Typed text arrives through TextInput (the test driver and the keyboard call
// it) and replaces the selection; the delegate (weak) is asked and told along the way, in the
// platform's order:
//   becomeFirstResponder: shouldBeginEditing, didBeginEditing, editing-did-begin event;
//   typing: shouldChangeCharacters, the change, editing-changed event, text-did-change notification;
//   return: shouldReturn, editing-did-end-on-exit event (which also ends editing when it has targets);
//   resignFirstResponder: shouldEndEditing, didEndEditing, editing-did-end event.
// While it edits it draws the caret and the selection, and slides its text sideways to keep the
// caret in view. A secure field draws a dot per character and lets nothing be copied from it.
// The left and right views sit at the field's edges; the right view (and the clear button,
// which it replaces) show by their view modes.
class TextField : public Control, public TextInput {
public:
    static std::shared_ptr<TextField> init() { return initWithFrame({}); }
    static std::shared_ptr<TextField> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<TextField> initWithCoder(const Coder& coder);
    ~TextField() override;

    const std::string& text() const { return m_buffer.text(); }
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);
    const cg::Font& font() const { return m_font; }
    void setFont(const cg::Font& font);
    const cg::Color& textColor() const { return m_textColor; }
    void setTextColor(const cg::Color& color);
    TextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(TextAlignment alignment);
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle style);
    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType type) { m_keyboardType = type; }
    KeyboardAppearance keyboardAppearance() const { return m_keyboardAppearance; }
    void setKeyboardAppearance(KeyboardAppearance appearance) { m_keyboardAppearance = appearance; }
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    bool isSecureTextEntry() const { return m_secureTextEntry; }
    void setSecureTextEntry(bool secure);
    TextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(TextFieldViewMode mode);
    bool clearsOnBeginEditing() const { return m_clearsOnBeginEditing; }
    void setClearsOnBeginEditing(bool clears) { m_clearsOnBeginEditing = clears; }
    const ImagePtr& background() const { return m_background; }
    void setBackground(ImagePtr image);

    const std::shared_ptr<View>& leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(TextFieldViewMode mode);
    const std::shared_ptr<View>& rightView() const { return m_rightView; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return m_rightViewMode; }
    void setRightViewMode(TextFieldViewMode mode);

    std::shared_ptr<TextFieldDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) { m_delegate = delegate; }

    bool isEditing() const override { return m_editing; }

    // Typing, while editing (ignored otherwise): see TextInput.
    bool pressReturn() override;
    // Line breaks in pasted text become spaces.
    void paste(std::string_view text) override;
    std::string textToCopy() const override;
    // The clear button.
    void clear();

    // Geometry of the parts.
    cg::Rect borderRectForBounds(const cg::Rect& bounds) const;
    cg::Rect textRectForBounds(const cg::Rect& bounds) const;
    cg::Rect placeholderRectForBounds(const cg::Rect& bounds) const;
    cg::Rect editingRectForBounds(const cg::Rect& bounds) const;
    cg::Rect clearButtonRectForBounds(const cg::Rect& bounds) const;
    cg::Rect leftViewRectForBounds(const cg::Rect& bounds) const;
    cg::Rect rightViewRectForBounds(const cg::Rect& bounds) const;
    // The text as drawn: a dot per character when secure.
    std::string displayedText() const;

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void layoutSubviews() override;
    void drawRect(cg::Context& context, const cg::Rect& rect) override;
    bool connectNibDelegate(std::string_view name, const std::shared_ptr<ns::Object>& target) override;

protected:
    TextField() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void initializeWithCoder(const Coder& coder) override;
    void didMoveToWindow() override;

    TextBuffer& buffer() override { return m_buffer; }
    const TextBuffer& buffer() const override { return m_buffer; }
    bool shouldReplaceText(ns::Range range, std::string_view replacement) override;
    void didReplaceText() override;
    void selectionDidChange() override;

private:
    bool showsForMode(TextFieldViewMode mode) const;
    bool showsClearButton() const;
    // The line the text sits on, within the text rectangle.
    cg::Rect textLine(const cg::Rect& textRect) const;
    // Where the box of the edited text (laid out on one line) starts, for the scroll it has.
    cg::Point editingTextOrigin(const cg::TextLayout& layout, const cg::Rect& textRect) const;
    // Slides the edited text so that the caret shows.
    void scrollToCaret(const cg::TextLayout& layout, const cg::Rect& textRect);

    TextBuffer m_buffer;
    std::string m_placeholder;
    cg::Font m_font = cg::Font::systemFontOfSize(17);
    cg::Color m_textColor = cg::Color::blackColor();
    TextAlignment m_textAlignment = TextAlignmentLeft;
    TextBorderStyle m_borderStyle = TextBorderStyleNone;
    KeyboardType m_keyboardType = KeyboardTypeDefault;
    KeyboardAppearance m_keyboardAppearance = KeyboardAppearanceDefault;
    ReturnKeyType m_returnKeyType = ReturnKeyDefault;
    bool m_secureTextEntry = false;
    TextFieldViewMode m_clearButtonMode = TextFieldViewModeNever;
    bool m_clearsOnBeginEditing = false;
    ImagePtr m_background;
    std::shared_ptr<View> m_leftView;
    TextFieldViewMode m_leftViewMode = TextFieldViewModeNever;
    std::shared_ptr<View> m_rightView;
    TextFieldViewMode m_rightViewMode = TextFieldViewModeNever;
    std::weak_ptr<TextFieldDelegate> m_delegate;
    bool m_editing = false;
    double m_scrollOffset = 0; // how far the edited text is slid to the left
};

}
