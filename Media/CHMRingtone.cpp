#include "Media/CHMRingtone.h"

#include "Media/AudioFileMetadata.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/media/URLAsset.h"

namespace {

// The name shown for a tone: its file name with every ".m4r" taken out, wherever it stands.
std::string titleForPath(std::string_view path)
{
    return ns::stringByReplacingOccurrencesOfString(ns::lastPathComponent(path), ".m4r", "");
}

}

std::shared_ptr<CHMRingtone> CHMRingtone::initWithFilePath(std::string_view path)
{
    std::shared_ptr<CHMRingtone> tone(new CHMRingtone());
    tone->m_path = std::string(path);
    tone->m_title = titleForPath(path);
    tone->updateDuration();
    tone->m_artworkData = AudioFileMetadata::artworkDataForFileAtURL(ns::URL::fileURLWithPath(path));
    return tone;
}

const cg::ImagePtr& CHMRingtone::image() const
{
    if (m_artworkData) {
        auto artworks = AudioFileMetadata::artworksFromData(*m_artworkData);
        m_artworkData.reset();
        if (!artworks.empty())
            m_image = artworks.front();
    }
    return m_image;
}

void CHMRingtone::setImage(cg::ImagePtr image)
{
    m_artworkData.reset();
    m_image = std::move(image);
}

void CHMRingtone::updateDuration()
{
    m_duration = AudioFileMetadata::durationTextForURL(ns::URL::fileURLWithPath(m_path));
}

std::vector<cg::ImagePtr> CHMRingtone::artworksForFileAtURL(const ns::URL& url)
{
    return AudioFileMetadata::artworksForFileAtURL(url);
}

void CHMRingtone::artworksForFileAtPath(std::string_view path, std::function<void(std::vector<cg::ImagePtr>)> block)
{
    auto asset = av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(path));
    // The completion keeps the asset alive until the loading has ended.
    asset->loadValuesAsynchronouslyForKeys({ "commonMetadata" }, [asset, block = std::move(block)] {
        auto images = AudioFileMetadata::artworksFromCommonMetadata(asset->commonMetadata());
        if (block)
            block(std::move(images));
    });
}
