#pragma once

#include <memory>

#include "platform/graphics/Forward.h"
#include "platform/graphics/Size.h"

namespace mp {

// The artwork of a media-library item: one picture that renders at any requested size.
class MediaItemArtwork {
public:
    static std::shared_ptr<MediaItemArtwork> initWithImage(cg::ImagePtr image);

    // The picture scaled to fill the size; none for an empty size or a picture that is gone.
    cg::ImagePtr imageWithSize(cg::Size size) const;
    cg::Size bounds() const;

protected:
    explicit MediaItemArtwork(cg::ImagePtr image);

private:
    cg::ImagePtr m_image;
};

}
