#pragma once

#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextStyle.h"
#include "platform/uikit/View.h"

namespace ui {

// A view that shows a text: one line by default, more when numberOfLines allows (0: as many as
// fit). The text is centred vertically in the bounds and aligned horizontally as set; a text
// too wide is broken or truncated by the line-break mode, or shrunk down to the minimum scale
// factor when adjustsFontSizeToFitWidth is set. Not interactive by default.
class Label : public View {
public:
    static std::shared_ptr<Label> init() { return initWithFrame({}); }
    static std::shared_ptr<Label> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<Label> initWithCoder(const Coder& coder);

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const cg::Font& font() const { return m_font; }
    void setFont(const cg::Font& font);
    const cg::Color& textColor() const { return m_textColor; }
    void setTextColor(const cg::Color& color);
    const std::optional<cg::Color>& highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(std::optional<cg::Color> color);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    TextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSizeToFitWidth; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double factor);
    const std::optional<cg::Color>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<cg::Color> color);
    cg::Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(cg::Size offset);

    // The size the text takes within `size` (unbounded where a dimension is 0).
    cg::Size sizeThatFits(cg::Size size) const override;
    // The rectangle the text is drawn in, within `bounds`.
    cg::Rect textRectForBounds(const cg::Rect& bounds, int numberOfLines) const;
    // The font used for drawing in the current bounds: smaller than `font` when the label
    // shrinks its text to fit.
    cg::Font fittingFont() const;

    void drawRect(cg::Context& context, const cg::Rect& rect) override;
    virtual void drawTextInRect(cg::Context& context, const cg::Rect& rect);

protected:
    Label() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void initializeWithCoder(const Coder& coder) override;

private:
    struct TextPlacement {
        cg::TextStyle style;
        cg::Rect rect;
    };
    TextPlacement placeText(const cg::Rect& rect, int numberOfLines) const;

    std::string m_text;
    cg::Font m_font = cg::Font::systemFontOfSize(17);
    cg::Color m_textColor = cg::Color::blackColor();
    std::optional<cg::Color> m_highlightedTextColor;
    bool m_highlighted = false;
    bool m_enabled = true;
    TextAlignment m_textAlignment = TextAlignmentLeft;
    int m_numberOfLines = 1;
    LineBreakMode m_lineBreakMode = LineBreakByTruncatingTail;
    bool m_adjustsFontSizeToFitWidth = false;
    double m_minimumScaleFactor = 0;
    std::optional<cg::Color> m_shadowColor;
    cg::Size m_shadowOffset { 0, -1 };
};

}
