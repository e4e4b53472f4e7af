/*
 * Wraps one picture and hands out scaled copies of it.
 */
#include "platform/mediaplayer/MediaItemArtwork.h"

#include "platform/graphics/Image.h"

namespace mp {

std::shared_ptr<MediaItemArtwork> MediaItemArtwork::initWithImage(cg::ImagePtr image)
{
    return std::shared_ptr<MediaItemArtwork>(new MediaItemArtwork(std::move(image)));
}

MediaItemArtwork::MediaItemArtwork(cg::ImagePtr image)
    : m_image(std::move(image))
{
}

cg::ImagePtr MediaItemArtwork::imageWithSize(cg::Size size) const
{
    // Returns no image without a picture, or when either dimension is zero or negative.
    if (!m_image || size.width <= 0 || size.height <= 0)
        return nullptr;
    return m_image->imageScaledToSize(size);
}

cg::Size MediaItemArtwork::bounds() const
{
    // Without a picture the bounds are a zero size.
    return m_image ? m_image->size() : cg::Size {};
}

}
