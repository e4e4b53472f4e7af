/*
 * Makes a URL text field with a reload button whose arrow is drawn in code. The factories allocate
 * the view and only then initialize it, so initializeWithFrame can take a weak pointer to the bar
 * for the button's action. The button shows while the field is not being edited, and the clear
 * button shows while it is. A press reaches m_onReload through reloadPressed.
 */
#include "platform/components/AddressBarView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/Context.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Screen.h"

namespace components {

std::shared_ptr<AddressBarView> AddressBarView::initWithFrame(const cg::Rect& frame)
{
    auto bar = std::shared_ptr<AddressBarView>(new AddressBarView());
    bar->initializeWithFrame(frame);
    return bar;
}

std::shared_ptr<AddressBarView> AddressBarView::initWithCoder(const ui::Coder& coder)
{
    auto bar = std::shared_ptr<AddressBarView>(new AddressBarView());
    bar->initializeWithCoder(coder);
    return bar;
}

void AddressBarView::initializeWithFrame(const cg::Rect& frame)
{
    ui::TextField::initializeWithFrame(frame);
    setBorderStyle(ui::TextBorderStyleRoundedRect);
    setKeyboardType(ui::KeyboardTypeURL);
    setFont(cg::Font::systemFontOfSize(15));
    setClearButtonMode(ui::TextFieldViewModeWhileEditing);

    m_reloadButton = ui::Button::buttonWithType(ui::ButtonTypeCustom);
    m_reloadButton->setFrame({ 0, 0, kReloadButtonSize, kReloadButtonSize });
    // The same arrow in two greys: darker normally, lighter while highlighted.
    m_reloadButton->setImage(reloadImage(kReloadButtonSize, cg::Color::white(0.35)), ui::ControlStateNormal);
    m_reloadButton->setImage(reloadImage(kReloadButtonSize, cg::Color::white(0.75)), ui::ControlStateHighlighted);
    // A weak pointer, because the bar owns the button through m_reloadButton and a strong capture
    // would keep both alive.
    std::weak_ptr<AddressBarView> weakBar = sharedAs<AddressBarView>();
    m_reloadButton->addAction([weakBar](const std::shared_ptr<ns::Object>&) {
        if (auto bar = weakBar.lock())
            bar->reloadPressed();
    },
        ui::ControlEventTouchUpInside);
    setRightView(m_reloadButton);
    setRightViewMode(ui::TextFieldViewModeUnlessEditing);
}

void AddressBarView::reloadPressed()
{
    // The strong reference keeps the bar alive while m_onReload runs, even if the callback drops
    // the bar's other owners.
    auto self = sharedAs<AddressBarView>();
    if (m_onReload)
        m_onReload();
}

cg::ImagePtr AddressBarView::reloadImage(double side, const cg::Color& color)
{
    // The bitmap is made at the main screen's scale; if no context can be made, the button gets no
    // image.
    auto context = cg::Context::bitmapContext({ side, side }, ui::Screen::mainScreen().scale());
    if (!context)
        return nullptr;
    const cg::Point center { side / 2, side / 2 };
    // For the 28-point button: radius 7, line width max(1.5, 1.96) = 1.96, and an arrowhead 4.48
    // long.
    const double radius = side * 0.25;
    const double lineWidth = std::max(1.5, side * 0.07);
    // An open circle, clockwise from the top-right to just short of it, with an arrowhead at
    // its end pointing on round.
    const double start = -std::numbers::pi / 2 + 0.5;
    // Ending 1 radian short of a full turn leaves the gap the arrowhead points into.
    const double end = start + 2 * std::numbers::pi - 1.0;
    context->setStrokeColor(color);
    context->setLineWidth(lineWidth);
    context->setLineCap(cg::LineCap::Round);
    context->beginPath();
    context->addArc(center, radius, start, end, true);
    context->strokePath();

    const cg::Point tip { center.x + radius * std::cos(end), center.y + radius * std::sin(end) };
    const double head = side * 0.16;
    // The tangent of a clockwise arc at `end` (y grows downward).
    const cg::Point tangent { -std::sin(end), std::cos(end) };
    const cg::Point normal { std::cos(end), std::sin(end) };
    context->setFillColor(color);
    context->beginPath();
    // The triangle's apex lies ahead of the arc's end along the tangent. Its base crosses the ring
    // along the radius, 0.6 × head to each side of the tip (about 2.69 points for the 28-point
    // button).
    context->moveToPoint({ tip.x + tangent.x * head, tip.y + tangent.y * head });
    context->addLineToPoint({ tip.x + normal.x * head * 0.6, tip.y + normal.y * head * 0.6 });
    context->addLineToPoint({ tip.x - normal.x * head * 0.6, tip.y - normal.y * head * 0.6 });
    context->closePath();
    context->fillPath();
    return context->image();
}

}
