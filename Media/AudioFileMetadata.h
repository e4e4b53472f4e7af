#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Forward.h"
#include "platform/media/MetadataItem.h"

// What the media item and the tone record read from an audio file's own metadata: the info
// dictionary of the audio-file service, the estimated duration as display text, and the artwork
// pictures embedded in the tags. Every reader opens the file anew, runs on the caller's thread,
// writes its failures to the log and gives the caller no error.
namespace AudioFileMetadata {

// The file's info dictionary ("title", "artist", ...). None when the file can't be opened; an
// empty dictionary when it has no info dictionary.
std::optional<ns::Dictionary> infoDictionaryForURL(const ns::URL& url);

// The artwork pictures of the file's common metadata, in order; empty when there are none or the
// file can't be read. Logs the array's description.
std::vector<cg::ImagePtr> artworksForFileAtURL(const ns::URL& url);

// The pictures of the artwork items among `commonMetadata`: an ID3 item holds its bytes under
// "data" of its dictionary value, an iTunes item's value is the bytes; items of other key spaces
// and bytes that are not a picture give nothing.
std::vector<cg::ImagePtr> artworksFromCommonMetadata(const av::MetadataItems& commonMetadata);

// The first half of artworksForFileAtURL: the bytes of the artwork items' pictures, in order,
// not yet decoded (decoding costs far more than reading them).
std::vector<ns::Bytes> artworkDataForFileAtURL(const ns::URL& url);

// The second half: the pictures that the bytes decode to, in order (bytes that are not a
// picture give nothing). Logs the array's description.
std::vector<cg::ImagePtr> artworksFromData(const std::vector<ns::Bytes>& pictures);

// The estimated duration of the file in seconds as display text; none when the file can't be
// opened or gives no duration.
std::optional<std::string> durationTextForURL(const ns::URL& url);

// Seconds as display text: narrowed to a 32-bit float, at most two fraction digits (half to
// even), no grouping, the current locale's decimal separator, no unit.
std::string durationText(double seconds);

// An array of images printed in the platform's style, one quoted image description per line.
std::string describeImages(const std::vector<cg::ImagePtr>& images);

}
