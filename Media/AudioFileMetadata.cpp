#include "Media/AudioFileMetadata.h"

#include <fmt/format.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/graphics/Image.h"
#include "platform/media/AudioFile.h"
#include "platform/media/MetadataConstants.h"
#include "platform/media/URLAsset.h"

namespace AudioFileMetadata {

namespace {

// The picture bytes of one artwork item by the key space it comes from; none for other key
// spaces and for an ID3 value without a "data" entry of bytes.
const ns::Bytes* pictureBytes(const av::MetadataItem& item)
{
    const auto& keySpace = item.keySpace();
    if (!keySpace)
        return nullptr;
    if (*keySpace == av::AVMetadataKeySpaceID3)
        return item.value()[std::string(av::kID3PictureDataKey)].asBytes();
    if (*keySpace == av::AVMetadataKeySpaceiTunes)
        return item.value().asBytes();
    return nullptr;
}

// One image as the platform prints it inside a collection.
std::string describeImage(const cg::Image& image)
{
    auto size = image.size();
    return fmt::format("<UIImage: {}> size {{{}, {}}} orientation 0 scale {:f}", fmt::ptr(&image), size.width, size.height, image.scale());
}

// The picture bytes of the artwork items among the common metadata, in order.
std::vector<ns::Bytes> artworkDataFromCommonMetadata(const av::MetadataItems& commonMetadata)
{
    std::vector<ns::Bytes> pictures;
    auto artworkItems = av::MetadataItem::metadataItemsFromArrayWithKeyKeySpace(
        commonMetadata, ns::Value(av::AVMetadataCommonKeyArtwork), av::AVMetadataKeySpaceCommon);
    for (const auto& item : artworkItems) {
        if (const auto* bytes = pictureBytes(*item))
            pictures.push_back(*bytes);
    }
    return pictures;
}

std::vector<cg::ImagePtr> decodePictures(const std::vector<ns::Bytes>& pictures)
{
    std::vector<cg::ImagePtr> images;
    for (const auto& bytes : pictures) {
        if (auto image = cg::Image::imageWithData(bytes))
            images.push_back(std::move(image));
    }
    return images;
}

}

std::optional<ns::Dictionary> infoDictionaryForURL(const ns::URL& url)
{
    auto opened = av::AudioFile::openURL(url, av::kAudioFileReadPermission);
    if (opened.status != av::kAudioFileNoError || !opened.file) {
        ns::logf("Error reading tags: {}", opened.status);
        return std::nullopt;
    }
    auto info = opened.file->infoDictionary();
    if (info.status != av::kAudioFileNoError) {
        ns::log("Error reading tags. AudioFileGetProperty failed");
        return ns::Dictionary {};
    }
    return std::move(info.dictionary);
}

std::vector<cg::ImagePtr> artworksFromCommonMetadata(const av::MetadataItems& commonMetadata)
{
    return decodePictures(artworkDataFromCommonMetadata(commonMetadata));
}

std::vector<ns::Bytes> artworkDataForFileAtURL(const ns::URL& url)
{
    return artworkDataFromCommonMetadata(av::URLAsset::URLAssetWithURL(url)->commonMetadata());
}

std::vector<cg::ImagePtr> artworksFromData(const std::vector<ns::Bytes>& pictures)
{
    auto images = decodePictures(pictures);
    ns::logf("array description is {}", describeImages(images));
    return images;
}

std::vector<cg::ImagePtr> artworksForFileAtURL(const ns::URL& url)
{
    return artworksFromData(artworkDataForFileAtURL(url));
}

std::optional<std::string> durationTextForURL(const ns::URL& url)
{
    auto opened = av::AudioFile::openURL(url, av::kAudioFileReadPermission);
    if (opened.status != av::kAudioFileNoError || !opened.file)
        return std::nullopt;
    auto duration = opened.file->estimatedDuration();
    if (duration.status != av::kAudioFileNoError)
        return std::nullopt;
    return durationText(duration.seconds);
}

std::string durationText(double seconds)
{
    auto formatter = ns::NumberFormatter::init();
    formatter->setMaximumFractionDigits(2);
    return formatter->stringFromNumber(static_cast<float>(seconds));
}

std::string describeImages(const std::vector<cg::ImagePtr>& images)
{
    ns::Array descriptions;
    for (const auto& image : images)
        descriptions.emplace_back(describeImage(*image));
    return ns::describe(ns::Value(std::move(descriptions)));
}

}
