/*
 * Draws the standard table-row accessories from their type alone. The factory sizes the view with
 * sizeForType, leaves it transparent, and turns on touches only for the detail disclosure button.
 * drawRect then strokes that type's shape inside the view's bounds. The chevron helper serves both
 * the disclosure indicator and the right end of the detail disclosure button. The button's pressed
 * look comes from stateDidChange asking for a redraw, so drawRect can read isHighlighted.
 */
#include "platform/uikit/TableViewCellAccessory.h"

#include "platform/graphics/Context.h"

namespace ui {

namespace {

const cg::Color kChevronColor = cg::Color::white(0.78);

// The chevron points right. It starts 1.5 in from the top-left corner, runs to the middle of the
// right edge, and returns to 1.5 in from the bottom-left corner, so the round caps of the 2-point
// stroke stay inside the box.
void drawChevron(cg::Context& context, const cg::Rect& box)
{
    auto guard = context.saveScope();
    context.setStrokeColor(kChevronColor);
    context.setLineWidth(2);
    context.setLineCap(cg::LineCap::Round);
    context.setLineJoin(cg::LineJoin::Round);
    context.beginPath();
    context.moveToPoint({ box.minX() + 1.5, box.minY() + 1.5 });
    context.addLineToPoint({ box.maxX() - 1.5, box.midY() });
    context.addLineToPoint({ box.minX() + 1.5, box.maxY() - 1.5 });
    context.strokePath();
}

}

std::shared_ptr<TableViewCellAccessory> TableViewCellAccessory::initWithType(TableViewCellAccessoryType type)
{
    auto accessory = std::shared_ptr<TableViewCellAccessory>(new TableViewCellAccessory());
    accessory->m_type = type;
    cg::Size size = sizeForType(type);
    accessory->initializeWithFrame({ 0, 0, size.width, size.height });
    accessory->setOpaque(false);
    // Every other type leaves user interaction off, so only the detail disclosure button can send
    // its touch-up-inside.
    accessory->setUserInteractionEnabled(type == TableViewCellAccessoryDetailDisclosureButton);
    return accessory;
}

// A disclosure indicator is 8 by 13, the same box the detail button draws its chevron in; None,
// and any value the switch does not list, gives a zero size.
cg::Size TableViewCellAccessory::sizeForType(TableViewCellAccessoryType type)
{
    switch (type) {
    case TableViewCellAccessoryDisclosureIndicator:
        return { 8, 13 };
    case TableViewCellAccessoryDetailDisclosureButton:
        return { 38, 22 };
    case TableViewCellAccessoryCheckmark:
        return { 14, 11 };
    case TableViewCellAccessoryNone:
        break;
    }
    return {};
}

// The proposed size is ignored: the type alone decides.
cg::Size TableViewCellAccessory::sizeThatFits(cg::Size) const
{
    return sizeForType(m_type);
}

void TableViewCellAccessory::drawRect(cg::Context& context, const cg::Rect&)
{
    const cg::Rect box = bounds();
    switch (m_type) {
    case TableViewCellAccessoryDisclosureIndicator:
        drawChevron(context, box);
        break;
    case TableViewCellAccessoryCheckmark: {
        auto guard = context.saveScope();
        context.setStrokeColor(tintColor());
        context.setLineWidth(2);
        context.setLineCap(cg::LineCap::Round);
        context.setLineJoin(cg::LineJoin::Round);
        context.beginPath();
        // For the 14 by 11 check mark, the stroke runs from (1, 5.5) down to (5.32, 10), since 14
        // × 0.38 = 5.32, and then up to (13, 1).
        context.moveToPoint({ box.minX() + 1, box.midY() });
        context.addLineToPoint({ box.minX() + box.width() * 0.38, box.maxY() - 1 });
        context.addLineToPoint({ box.maxX() - 1, box.minY() + 1 });
        context.strokePath();
        break;
    }
    case TableViewCellAccessoryDetailDisclosureButton: {
        auto guard = context.saveScope();
        // While pressed, the button draws in the tint at 30% alpha.
        cg::Color tint = isHighlighted() ? tintColor().colorWithAlphaComponent(0.3) : tintColor();
        // In the 38 by 22 box, the ring spans x 1 to 21 and y 1 to 21. The dot and the 8-point bar
        // inside it make the "i", and the chevron sits at x 30 to 38, y 4.5 to 17.5.
        cg::Rect ring { box.minX() + 1, box.midY() - 10, 20, 20 };
        context.setStrokeColor(tint);
        context.setLineWidth(1.5);
        context.strokeEllipseInRect(ring);
        context.setFillColor(tint);
        context.fillEllipseInRect({ ring.midX() - 1.25, ring.minY() + 4, 2.5, 2.5 });
        context.fillRect({ ring.midX() - 1, ring.minY() + 8, 2, 8 });
        drawChevron(context, { box.maxX() - 8, box.midY() - 6.5, 8, 13 });
        break;
    }
    case TableViewCellAccessoryNone:
        break;
    }
}

}
