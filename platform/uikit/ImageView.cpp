/*
 * Builds image views and draws them. The factories make the view, then run the matching
 * initializer. The setters mark the view for redisplay. drawRect asks displayedImage which image
 * to show and imageRectForContentMode where to put it within the bounds.
 */
#include "platform/uikit/ImageView.h"

#include <algorithm>

#include "platform/graphics/Context.h"
#include "platform/uikit/Coder.h"

namespace ui {

std::shared_ptr<ImageView> ImageView::initWithFrame(const cg::Rect& frame)
{
    std::shared_ptr<ImageView> view(new ImageView);
    view->initializeWithFrame(frame);
    return view;
}

std::shared_ptr<ImageView> ImageView::initWithImage(ImagePtr image)
{
    return initWithImage(std::move(image), nullptr);
}

std::shared_ptr<ImageView> ImageView::initWithImage(ImagePtr image, ImagePtr highlightedImage)
{
    // A null image gives a zero-size frame; the view is still built and the highlighted image
    // still set.
    cg::Size size = image ? image->size() : cg::Size {};
    auto view = initWithFrame({ { 0, 0 }, size });
    view->setImage(std::move(image));
    view->setHighlightedImage(std::move(highlightedImage));
    return view;
}

std::shared_ptr<ImageView> ImageView::initWithCoder(const Coder& coder)
{
    std::shared_ptr<ImageView> view(new ImageView);
    view->initializeWithCoder(coder);
    return view;
}

void ImageView::initializeWithFrame(const cg::Rect& frame)
{
    View::initializeWithFrame(frame);
    // Image views ignore touches and are not opaque unless set otherwise.
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void ImageView::initializeWithCoder(const Coder& coder)
{
    View::initializeWithCoder(coder);
    // Keys missing from the coder leave the defaults as they are.
    if (auto image = coder.decodeImageForKey("image"))
        setImage(image);
    if (auto image = coder.decodeImageForKey("highlightedImage"))
        setHighlightedImage(image);
    if (auto highlighted = coder.decodeBoolForKey("highlighted"))
        setHighlighted(*highlighted);
}

void ImageView::setImage(ImagePtr image)
{
    // Setting the same shared image again skips the redisplay.
    if (image == m_image)
        return;
    m_image = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImagePtr image)
{
    m_highlightedImage = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    setNeedsDisplay();
}

const ImagePtr& ImageView::displayedImage() const
{
    // When highlighted with no highlighted image, the normal image is shown.
    return m_highlighted && m_highlightedImage ? m_highlightedImage : m_image;
}

cg::Size ImageView::sizeThatFits(cg::Size) const
{
    return m_image ? m_image->size() : cg::Size {};
}

cg::Rect ImageView::imageRectForContentMode(ViewContentMode mode, cg::Size imageSize, const cg::Rect& bounds)
{
    double w = imageSize.width;
    double h = imageSize.height;
    switch (mode) {
    case ViewContentModeScaleToFill:
    case ViewContentModeRedraw:
        return bounds;
    case ViewContentModeScaleAspectFit:
    case ViewContentModeScaleAspectFill: {
        // A zero width or height would divide by zero, so such an image just fills the bounds.
        if (w <= 0 || h <= 0)
            return bounds;
        double sx = bounds.size.width / w;
        double sy = bounds.size.height / h;
        // Fit takes the smaller ratio so all of the image shows; fill takes the larger so it
        // covers the bounds. A 200×100 image in 100×100 bounds scales by 0.5 to 100×50 at y 25 for
        // fit, and by 1 to 200×100 at x −50 for fill.
        double scale = mode == ViewContentModeScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        w *= scale;
        h *= scale;
        return { bounds.midX() - w / 2, bounds.midY() - h / 2, w, h };
    }
    default:
        break;
    }
    // The other modes keep the image's own size and only place it: a 40×20 image at bottom right
    // of 100×100 bounds lands at (60, 80). Centre and any unlisted mode centre it.
    double left = bounds.minX();
    double centerX = bounds.midX() - w / 2;
    double right = bounds.maxX() - w;
    double top = bounds.minY();
    double centerY = bounds.midY() - h / 2;
    double bottom = bounds.maxY() - h;
    switch (mode) {
    case ViewContentModeTop:
        return { centerX, top, w, h };
    case ViewContentModeBottom:
        return { centerX, bottom, w, h };
    case ViewContentModeLeft:
        return { left, centerY, w, h };
    case ViewContentModeRight:
        return { right, centerY, w, h };
    case ViewContentModeTopLeft:
        return { left, top, w, h };
    case ViewContentModeTopRight:
        return { right, top, w, h };
    case ViewContentModeBottomLeft:
        return { left, bottom, w, h };
    case ViewContentModeBottomRight:
        return { right, bottom, w, h };
    default:
        return { centerX, centerY, w, h };
    }
}

void ImageView::drawRect(cg::Context& context, const cg::Rect&)
{
    const auto& image = displayedImage();
    if (!image)
        return;
    context.drawImage(*image, imageRectForContentMode(contentMode(), image->size(), bounds()));
}

}
