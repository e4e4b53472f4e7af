#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/Image.h"

namespace ui {

// A control with a title, an image and a background image per state (a state without its
// own falls back to the normal state's). The image sits left of the title, the two centred
// together in the content rectangle; the background image fills the bounds. A system
// (rounded rect) button draws its title in the tint colour, dimmed while highlighted; a
// custom button draws what it is given (white titles unless set).
class Button : public Control {
public:
    static std::shared_ptr<Button> buttonWithType(ButtonType type);
    static std::shared_ptr<Button> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<Button> initWithCoder(const Coder& coder);

    ButtonType buttonType() const { return m_buttonType; }

    void setTitle(std::optional<std::string> title, ControlState state);
    std::optional<std::string> titleForState(ControlState state) const;
    void setTitleColor(std::optional<cg::Color> color, ControlState state);
    std::optional<cg::Color> titleColorForState(ControlState state) const;
    void setImage(ImagePtr image, ControlState state);
    ImagePtr imageForState(ControlState state) const;
    void setBackgroundImage(ImagePtr image, ControlState state);
    ImagePtr backgroundImageForState(ControlState state) const;

    // What the current state shows.
    std::optional<std::string> currentTitle() const;
    cg::Color currentTitleColor() const;
    ImagePtr currentImage() const;
    ImagePtr currentBackgroundImage() const;

    // The views that show the title and the image (made with the button).
    const std::shared_ptr<Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ImageView>& imageView() const { return m_imageView; }

    const cg::EdgeInsets& contentEdgeInsets() const { return m_contentEdgeInsets; }
    void setContentEdgeInsets(const cg::EdgeInsets& insets);
    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { m_adjustsImageWhenHighlighted = adjusts; }

    cg::Size sizeThatFits(cg::Size size) const override;
    void layoutSubviews() override;
    void drawRect(cg::Context& context, const cg::Rect& rect) override;

protected:
    Button() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void initializeWithCoder(const Coder& coder) override;
    void stateDidChange() override;

    void setButtonType(ButtonType type) { m_buttonType = type; }

private:
    struct StateContent {
        std::optional<std::string> title;
        std::optional<cg::Color> titleColor;
        ImagePtr image;
        ImagePtr backgroundImage;
    };

    void makeContentViews();
    void updateContent();
    // The entry of the state, or of the normal state when the state has none of `member`.
    template<typename Member>
    const Member* lookup(ControlState state, Member StateContent::*member) const;

    ButtonType m_buttonType = ButtonTypeCustom;
    std::map<ControlState, StateContent> m_content;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
    cg::EdgeInsets m_contentEdgeInsets;
    bool m_adjustsImageWhenHighlighted = true;
};

}
