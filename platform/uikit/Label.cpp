/*
 * Builds labels, keeps their text settings and draws the text, and each setter marks the label for
 * redisplay. Drawing goes from drawRect to drawTextInRect to placeText, which takes the font from
 * fittingFont, measures the text in the given rectangle and centres it vertically. sizeThatFits
 * measures with the set font, not the shrunk one.
 */
#include "platform/uikit/Label.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Context.h"
#include "platform/graphics/TextLayout.h"
#include "platform/uikit/Coder.h"
#include "platform/uikit/TextStyleConversion.h"

namespace ui {

std::shared_ptr<Label> Label::initWithFrame(const cg::Rect& frame)
{
    std::shared_ptr<Label> label(new Label);
    label->initializeWithFrame(frame);
    return label;
}

std::shared_ptr<Label> Label::initWithCoder(const Coder& coder)
{
    std::shared_ptr<Label> label(new Label);
    label->initializeWithCoder(coder);
    return label;
}

void Label::initializeWithFrame(const cg::Rect& frame)
{
    View::initializeWithFrame(frame);
    setUserInteractionEnabled(false);
    setOpaque(false);
    // Redraw mode, since where and how large the text is drawn depends on the bounds.
    setContentMode(ViewContentModeRedraw);
}

void Label::initializeWithCoder(const Coder& coder)
{
    View::initializeWithCoder(coder);
    if (auto text = coder.decodeStringForKey("text"))
        setText(*text);
    if (auto font = coder.decodeFontForKey("font"))
        setFont(*font);
    if (auto color = coder.decodeColorForKey("textColor"))
        setTextColor(*color);
    if (auto color = coder.decodeColorForKey("highlightedTextColor"))
        setHighlightedTextColor(*color);
    // The decoded index is cast straight to the enum, so these names must stay in the order of its
    // values; the same holds for the line-break modes below.
    if (auto alignment = coder.decodeEnumForKey("textAlignment", { "left", "center", "right" }))
        setTextAlignment(static_cast<TextAlignment>(*alignment));
    if (auto lines = coder.decodeIntegerForKey("numberOfLines"))
        setNumberOfLines(static_cast<int>(*lines));
    if (auto mode = coder.decodeEnumForKey("lineBreakMode",
            { "wordWrap", "charWrap", "clip", "truncateHead", "truncateTail", "truncateMiddle" }))
        setLineBreakMode(static_cast<LineBreakMode>(*mode));
    if (auto adjusts = coder.decodeBoolForKey("adjustsFontSizeToFitWidth"))
        setAdjustsFontSizeToFitWidth(*adjusts);
    if (auto factor = coder.decodeDoubleForKey("minimumScaleFactor"))
        setMinimumScaleFactor(*factor);
    if (auto enabled = coder.decodeBoolForKey("enabled"))
        setEnabled(*enabled);
}

void Label::setText(std::string text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    setNeedsDisplay();
}

void Label::setFont(const cg::Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void Label::setTextColor(const cg::Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void Label::setHighlightedTextColor(std::optional<cg::Color> color)
{
    m_highlightedTextColor = std::move(color);
    setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void Label::setEnabled(bool enabled)
{
    m_enabled = enabled;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    m_textAlignment = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    // Negative counts become 0, the unlimited case.
    m_numberOfLines = std::max(0, lines);
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    m_lineBreakMode = mode;
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSizeToFitWidth = adjusts;
    setNeedsDisplay();
}

void Label::setMinimumScaleFactor(double factor)
{
    // Kept within 0 to 1; 0 lets fittingFont shrink to half the point size at most.
    m_minimumScaleFactor = std::clamp(factor, 0.0, 1.0);
    setNeedsDisplay();
}

void Label::setShadowColor(std::optional<cg::Color> color)
{
    m_shadowColor = std::move(color);
    setNeedsDisplay();
}

void Label::setShadowOffset(cg::Size offset)
{
    m_shadowOffset = offset;
    setNeedsDisplay();
}

cg::Font Label::fittingFont() const
{
    // Shrinking applies only when it is turned on for a single-line, non-empty label with a
    // positive width.
    if (!m_adjustsFontSizeToFitWidth || m_numberOfLines != 1 || m_text.empty() || bounds().size.width <= 0)
        return m_font;
    // Measured as one clipped line with no width bound, this gives the text's natural width.
    cg::TextStyle style { m_font, cg::LineBreakMode::Clip, cg::TextAlignment::Left, 1 };
    double width = cg::TextLayout::measure(m_text, style, { 0, 0 }).width;
    if (width <= bounds().size.width)
        return m_font;
    // For example, with a 17-point font, text 200 wide, bounds 150 wide and factor 0, the minimum
    // is 8.5. The first guess is floor(17 × 150 / 200) = 12, then 11.5, 11 and so on until the
    // text fits or the size reaches 8.5, which is returned without measuring.
    double minimumSize = std::max(1.0, m_font.pointSize() * (m_minimumScaleFactor > 0 ? m_minimumScaleFactor : 0.5));
    double size = std::max(minimumSize, std::floor(m_font.pointSize() * bounds().size.width / width));
    // Measured widths do not scale exactly with the size: step down until it fits.
    while (size > minimumSize) {
        style.font = m_font.fontWithSize(size);
        if (cg::TextLayout::measure(m_text, style, { 0, 0 }).width <= bounds().size.width)
            break;
        size -= 0.5;
    }
    return m_font.fontWithSize(std::max(size, minimumSize));
}

cg::Size Label::sizeThatFits(cg::Size size) const
{
    if (m_text.empty())
        return { 0, 0 };
    cg::TextStyle style { m_font, graphicsLineBreakMode(m_lineBreakMode), graphicsAlignment(m_textAlignment), m_numberOfLines };
    // A zero height passed on leaves the height unbounded.
    return cg::TextLayout::measure(m_text, style, { size.width, 0 });
}

Label::TextPlacement Label::placeText(const cg::Rect& rect, int numberOfLines) const
{
    cg::TextStyle style { fittingFont(), graphicsLineBreakMode(m_lineBreakMode), graphicsAlignment(m_textAlignment), numberOfLines };
    cg::Size size = cg::TextLayout::measure(m_text, style, rect.size);
    if (size.height <= 0 && !m_text.empty()) {
        // Not even one line fits the height: show the first line anyway, cut by nothing.
        style.numberOfLines = 1;
        size = cg::TextLayout::measure(m_text, style, { rect.size.width, 0 });
    }
    // The centring is floored: text 21 high in a rectangle 44 high starts 11 points down, not
    // 11.5.
    cg::Rect textRect { rect.origin.x, rect.origin.y + std::floor((rect.size.height - size.height) / 2), rect.size.width, size.height };
    return { style, textRect };
}

cg::Rect Label::textRectForBounds(const cg::Rect& rect, int numberOfLines) const
{
    return placeText(rect, numberOfLines).rect;
}

void Label::drawRect(cg::Context& context, const cg::Rect& rect)
{
    // The dirty rectangle is ignored. The whole bounds go through drawTextInRect, so a subclass
    // can override that to draw in another rectangle.
    drawTextInRect(context, bounds());
}

void Label::drawTextInRect(cg::Context& context, const cg::Rect& rect)
{
    if (m_text.empty())
        return;
    auto [style, textRect] = placeText(rect, m_numberOfLines);
    // The shadow is drawn first, at the offset, so the text covers it.
    if (m_shadowColor) {
        context.setFillColor(*m_shadowColor);
        context.drawText(m_text, textRect.offsetBy(m_shadowOffset.width, m_shadowOffset.height), style);
    }
    cg::Color color = m_highlighted && m_highlightedTextColor ? *m_highlightedTextColor : m_textColor;
    // Disabled text keeps its colour at 44% of its alpha: opaque black draws at alpha 0.44.
    if (!m_enabled)
        color = color.colorWithAlphaComponent(color.alphaComponent() * 0.44);
    context.setFillColor(color);
    context.drawText(m_text, textRect, style);
}

}
