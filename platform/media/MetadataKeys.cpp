/*
 * Three constant tables, ID3 frame to common key, iTunes key to common key, and the list of common
 * keys, answer each lookup here by a linear scan from the front. Because a scan returns its first
 * match, table order decides the reverse lookup: several frames share one common key, and
 * id3FrameForCommonKey gives the earliest. MetadataItem::commonKey calls commonKeyForID3Frame,
 * commonKeyForiTunesCode or isCommonKey according to the key space of the item.
 */
#include "platform/media/MetadataKeys.h"

#include <array>

#include "platform/media/MetadataConstants.h"
#include "platform/media/MetadataItem.h"

namespace av::metadatakeys {

namespace {

// One direction-free pair; the same table serves lookups from either side.
struct Mapping {
    std::string_view key;
    std::string_view commonKey;
};

// Version 2.3/2.4 frames come before the 2.2 frame of the same meaning.
constexpr std::array kID3 = {
    Mapping { "TIT2", AVMetadataCommonKeyTitle },
    Mapping { "TPE1", AVMetadataCommonKeyArtist },
    Mapping { "TALB", AVMetadataCommonKeyAlbumName },
    Mapping { "APIC", AVMetadataCommonKeyArtwork },
    Mapping { "TCOM", AVMetadataCommonKeyCreator },
    Mapping { "TCON", AVMetadataCommonKeyType },
    Mapping { "TCOP", AVMetadataCommonKeyCopyrights },
    Mapping { "TPUB", AVMetadataCommonKeyPublisher },
    Mapping { "TSSE", AVMetadataCommonKeySoftware },
    Mapping { "TDRC", AVMetadataCommonKeyCreationDate },
    Mapping { "TYER", AVMetadataCommonKeyCreationDate },
    Mapping { "TLAN", AVMetadataCommonKeyLanguage },
    Mapping { "TT2", AVMetadataCommonKeyTitle },
    Mapping { "TP1", AVMetadataCommonKeyArtist },
    Mapping { "TAL", AVMetadataCommonKeyAlbumName },
    Mapping { "PIC", AVMetadataCommonKeyArtwork },
    Mapping { "TCM", AVMetadataCommonKeyCreator },
    Mapping { "TCO", AVMetadataCommonKeyType },
    Mapping { "TCR", AVMetadataCommonKeyCopyrights },
    Mapping { "TPB", AVMetadataCommonKeyPublisher },
    Mapping { "TSS", AVMetadataCommonKeySoftware },
    Mapping { "TYE", AVMetadataCommonKeyCreationDate },
    Mapping { "TLA", AVMetadataCommonKeyLanguage },
};

// Keys are kept as text and turned into codes at each lookup, so "©nam" matches the code
// 0xA96E616D.
constexpr std::array kiTunes = {
    Mapping { AVMetadataiTunesMetadataKeySongName, AVMetadataCommonKeyTitle },
    Mapping { AVMetadataiTunesMetadataKeyArtist, AVMetadataCommonKeyArtist },
    Mapping { AVMetadataiTunesMetadataKeyAlbum, AVMetadataCommonKeyAlbumName },
    Mapping { AVMetadataiTunesMetadataKeyCoverArt, AVMetadataCommonKeyArtwork },
    Mapping { AVMetadataiTunesMetadataKeyComposer, AVMetadataCommonKeyCreator },
    Mapping { AVMetadataiTunesMetadataKeyCopyright, AVMetadataCommonKeyCopyrights },
    Mapping { AVMetadataiTunesMetadataKeyReleaseDate, AVMetadataCommonKeyCreationDate },
    Mapping { AVMetadataiTunesMetadataKeyEncodingTool, AVMetadataCommonKeySoftware },
    Mapping { AVMetadataiTunesMetadataKeyDescription, AVMetadataCommonKeyDescription },
};

// Lists every common key of the constants header, including those that no table maps to.
constexpr std::array kCommonKeys = {
    AVMetadataCommonKeyTitle,
    AVMetadataCommonKeyCreator,
    AVMetadataCommonKeySubject,
    AVMetadataCommonKeyDescription,
    AVMetadataCommonKeyPublisher,
    AVMetadataCommonKeyContributor,
    AVMetadataCommonKeyCreationDate,
    AVMetadataCommonKeyLastModifiedDate,
    AVMetadataCommonKeyType,
    AVMetadataCommonKeyFormat,
    AVMetadataCommonKeyIdentifier,
    AVMetadataCommonKeySource,
    AVMetadataCommonKeyLanguage,
    AVMetadataCommonKeyRelation,
    AVMetadataCommonKeyLocation,
    AVMetadataCommonKeyCopyrights,
    AVMetadataCommonKeyAlbumName,
    AVMetadataCommonKeyAuthor,
    AVMetadataCommonKeyArtist,
    AVMetadataCommonKeyArtwork,
    AVMetadataCommonKeyMake,
    AVMetadataCommonKeyModel,
    AVMetadataCommonKeySoftware,
};

}

// Exact, case-sensitive match; "tit2" gives none.
std::optional<std::string_view> commonKeyForID3Frame(std::string_view frameID)
{
    for (const auto& m : kID3) {
        if (m.key == frameID)
            return m.commonKey;
    }
    return std::nullopt;
}

// First match wins: "title" gives TIT2 rather than TT2, and "creationDate" gives TDRC rather than
// TYER.
std::optional<std::string_view> id3FrameForCommonKey(std::string_view commonKey)
{
    for (const auto& m : kID3) {
        if (m.commonKey == commonKey)
            return m.key;
    }
    return std::nullopt;
}

// Each entry text is converted anew on every call; the table is small enough that no cache is
// kept.
std::optional<std::string_view> commonKeyForiTunesCode(std::uint32_t code)
{
    for (const auto& m : kiTunes) {
        if (MetadataItem::fourCharCodeFromString(m.key) == code)
            return m.commonKey;
    }
    return std::nullopt;
}

// Exact match against the list: "Title" is not a common key.
bool isCommonKey(std::string_view key)
{
    for (auto k : kCommonKeys) {
        if (k == key)
            return true;
    }
    return false;
}

}
