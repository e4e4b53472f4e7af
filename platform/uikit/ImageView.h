#pragma once

#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

namespace ui {

// A view that shows an image by its content mode (scaled to fill by default; a resizable
// image keeps its caps). It shows the highlighted image, when it has one, while highlighted.
// Not interactive by default.
class ImageView : public View {
public:
    static std::shared_ptr<ImageView> init() { return initWithFrame({}); }
    static std::shared_ptr<ImageView> initWithFrame(const cg::Rect& frame);
    // Framed to the image's size at the origin.
    static std::shared_ptr<ImageView> initWithImage(ImagePtr image);
    static std::shared_ptr<ImageView> initWithImage(ImagePtr image, ImagePtr highlightedImage);
    static std::shared_ptr<ImageView> initWithCoder(const Coder& coder);

    const ImagePtr& image() const { return m_image; }
    void setImage(ImagePtr image);
    const ImagePtr& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(ImagePtr image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // The image's size.
    cg::Size sizeThatFits(cg::Size size) const override;
    void drawRect(cg::Context& context, const cg::Rect& rect) override;

    // Where an image of `imageSize` is drawn within `bounds` in a content mode.
    static cg::Rect imageRectForContentMode(ViewContentMode mode, cg::Size imageSize, const cg::Rect& bounds);

protected:
    ImageView() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void initializeWithCoder(const Coder& coder) override;

private:
    const ImagePtr& displayedImage() const;

    ImagePtr m_image;
    ImagePtr m_highlightedImage;
    bool m_highlighted = false;
};

}
