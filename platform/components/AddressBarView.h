#pragma once

#include <functional>
#include <memory>

#include "platform/uikit/TextField.h"

namespace components {

// The address bar of a browser: a rounded text field for URLs with a reload button at its
// right end. The button shows while the field is not being edited (the clear button takes its
// place while it is) and calls onReload when pressed; targets can also be added to
// reloadButton() for touch-up-inside.
class AddressBarView : public ui::TextField {
public:
    static constexpr double kReloadButtonSize = 28;

    static std::shared_ptr<AddressBarView> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<AddressBarView> initWithCoder(const ui::Coder& coder);

    const std::shared_ptr<ui::Button>& reloadButton() const { return m_reloadButton; }
    void setOnReload(std::function<void()> onReload) { m_onReload = std::move(onReload); }

    // The reload button's arrow, drawn for a button of `side` points.
    static cg::ImagePtr reloadImage(double side, const cg::Color& color);

protected:
    AddressBarView() = default;
    void initializeWithFrame(const cg::Rect& frame) override;

private:
    void reloadPressed();

    std::shared_ptr<ui::Button> m_reloadButton;
    std::function<void()> m_onReload;
};

}
