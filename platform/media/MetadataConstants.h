/*
 * Text constants that name metadata key spaces, formats, common keys, ID3 frames, iTunes keys,
 * value data types and the entries of an ID3 picture dictionary. MetadataItem compares an item's
 * keySpace against the key space names, and its identifier() shortens the common and ID3 ones to
 * "common" and "id3" while passing the rest through. MetadataKeys.cpp builds its mapping tables
 * from the common, ID3 and iTunes constants, so the common meaning of a key comes from those
 * tables, not from this header. Every constant is a view of a string literal, so they compare by
 * content and need no initialization order.
 */
#pragma once

// The names that metadata items use: key spaces, formats, common keys, and the keys of the ID3
// and iTunes key spaces. iTunes keys are written as their text ("©nam"); an item read from a
// file carries such a key as its four-character code, a number (see MetadataItem).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace av {

// Key spaces.
inline constexpr std::string_view AVMetadataKeySpaceCommon = "comn";
// The same text as AVMetadataFormatID3Metadata, so the ID3 key space and the ID3 format cannot be
// told apart by value; MetadataItem::commonKey looks up keys of this space in the ID3 frame table,
// three-letter frames included.
inline constexpr std::string_view AVMetadataKeySpaceID3 = "org.id3";
// Keys in this space are matched by four-character code, so a key held as the number 0xA96E616D
// and one held as the text "©nam" both map to "title"; identifier() keeps "itsk" as its prefix.
inline constexpr std::string_view AVMetadataKeySpaceiTunes = "itsk";
// No mapping table covers this space or the next, so commonKey() of their items is always none.
inline constexpr std::string_view AVMetadataKeySpaceQuickTimeUserData = "udta";
inline constexpr std::string_view AVMetadataKeySpaceQuickTimeMetadata = "mdta";

// Metadata formats, as an asset lists them in availableMetadataFormats.
inline constexpr std::string_view AVMetadataFormatID3Metadata = "org.id3";
// Not the same text as the iTunes key space "itsk"; MetadataItem compares only key spaces, never
// formats.
inline constexpr std::string_view AVMetadataFormatiTunesMetadata = "com.apple.itunes";
inline constexpr std::string_view AVMetadataFormatQuickTimeUserData = "com.apple.quicktime.udta";
inline constexpr std::string_view AVMetadataFormatQuickTimeMetadata = "com.apple.quicktime.mdta";

// Common keys.
inline constexpr std::string_view AVMetadataCommonKeyTitle = "title";
// Reached from TCOM, TCM and ©wrt.
inline constexpr std::string_view AVMetadataCommonKeyCreator = "creator";
// No entry of the ID3 or iTunes tables maps to subject, contributor, lastModifiedDate, format,
// identifier, source, relation, location, author, make or model, so only items whose key space is
// already the common one have these as their commonKey.
inline constexpr std::string_view AVMetadataCommonKeySubject = "subject";
// Reached only from the iTunes key "desc"; no ID3 frame maps here, so id3FrameForCommonKey gives
// none for it.
inline constexpr std::string_view AVMetadataCommonKeyDescription = "description";
inline constexpr std::string_view AVMetadataCommonKeyPublisher = "publisher";
inline constexpr std::string_view AVMetadataCommonKeyContributor = "contributor";
// TDRC, TYER and TYE all map here; the reverse lookup gives TDRC because it comes first in the
// table.
inline constexpr std::string_view AVMetadataCommonKeyCreationDate = "creationDate";
inline constexpr std::string_view AVMetadataCommonKeyLastModifiedDate = "lastModifiedDate";
// Reached from TCON and TCO; neither iTunes genre key maps here.
inline constexpr std::string_view AVMetadataCommonKeyType = "type";
inline constexpr std::string_view AVMetadataCommonKeyFormat = "format";
inline constexpr std::string_view AVMetadataCommonKeyIdentifier = "identifier";
inline constexpr std::string_view AVMetadataCommonKeySource = "source";
inline constexpr std::string_view AVMetadataCommonKeyLanguage = "language";
inline constexpr std::string_view AVMetadataCommonKeyRelation = "relation";
inline constexpr std::string_view AVMetadataCommonKeyLocation = "location";
inline constexpr std::string_view AVMetadataCommonKeyCopyrights = "copyrights";
inline constexpr std::string_view AVMetadataCommonKeyAlbumName = "albumName";
inline constexpr std::string_view AVMetadataCommonKeyAuthor = "author";
inline constexpr std::string_view AVMetadataCommonKeyArtist = "artist";
// Reached from APIC, PIC and covr; an ID3 picture value is a dictionary with the kID3Picture
// entries further down.
inline constexpr std::string_view AVMetadataCommonKeyArtwork = "artwork";
inline constexpr std::string_view AVMetadataCommonKeyMake = "make";
inline constexpr std::string_view AVMetadataCommonKeyModel = "model";
// Reached from TSSE, TSS and ©too, but not from TENC or ©enc.
inline constexpr std::string_view AVMetadataCommonKeySoftware = "software";

// ID3 frame identifiers (version 2.3 and 2.4).
inline constexpr std::string_view AVMetadataID3MetadataKeyAttachedPicture = "APIC";
inline constexpr std::string_view AVMetadataID3MetadataKeyComments = "COMM";
inline constexpr std::string_view AVMetadataID3MetadataKeyUnsynchronizedLyric = "USLT";
inline constexpr std::string_view AVMetadataID3MetadataKeyPrivate = "PRIV";
inline constexpr std::string_view AVMetadataID3MetadataKeyAlbumTitle = "TALB";
// Frames without an entry in the MetadataKeys.cpp table, such as this one, TENC, TKEY or TRCK,
// give no common key.
inline constexpr std::string_view AVMetadataID3MetadataKeyBeatsPerMinute = "TBPM";
inline constexpr std::string_view AVMetadataID3MetadataKeyComposer = "TCOM";
inline constexpr std::string_view AVMetadataID3MetadataKeyContentType = "TCON";
inline constexpr std::string_view AVMetadataID3MetadataKeyCopyright = "TCOP";
inline constexpr std::string_view AVMetadataID3MetadataKeyRecordingTime = "TDRC";
inline constexpr std::string_view AVMetadataID3MetadataKeyEncodedBy = "TENC";
inline constexpr std::string_view AVMetadataID3MetadataKeyLyricist = "TEXT";
inline constexpr std::string_view AVMetadataID3MetadataKeyContentGroupDescription = "TIT1";
inline constexpr std::string_view AVMetadataID3MetadataKeyTitleDescription = "TIT2";
inline constexpr std::string_view AVMetadataID3MetadataKeySubTitle = "TIT3";
inline constexpr std::string_view AVMetadataID3MetadataKeyInitialKey = "TKEY";
inline constexpr std::string_view AVMetadataID3MetadataKeyLanguage = "TLAN";
inline constexpr std::string_view AVMetadataID3MetadataKeyLength = "TLEN";
inline constexpr std::string_view AVMetadataID3MetadataKeyLeadPerformer = "TPE1";
inline constexpr std::string_view AVMetadataID3MetadataKeyBand = "TPE2";
inline constexpr std::string_view AVMetadataID3MetadataKeyPublisher = "TPUB";
inline constexpr std::string_view AVMetadataID3MetadataKeyTrackNumber = "TRCK";
inline constexpr std::string_view AVMetadataID3MetadataKeyInternationalStandardRecordingCode = "TSRC";
inline constexpr std::string_view AVMetadataID3MetadataKeyEncodedWith = "TSSE";
inline constexpr std::string_view AVMetadataID3MetadataKeyUserText = "TXXX";
// Maps to creationDate, but a lookup from creationDate never returns it because TDRC precedes it.
inline constexpr std::string_view AVMetadataID3MetadataKeyYear = "TYER";
inline constexpr std::string_view AVMetadataID3MetadataKeyUserURL = "WXXX";

// iTunes keys (four-character codes; "©" is the byte 0xA9 of the code).
inline constexpr std::string_view AVMetadataiTunesMetadataKeySongName = "\u00A9nam";
// Held in UTF-8, so "©" takes the two bytes C2 A9 here; fourCharCodeFromString folds them back to
// the single code byte 0xA9, giving four characters from five bytes.
inline constexpr std::string_view AVMetadataiTunesMetadataKeyArtist = "\u00A9ART";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyAlbum = "\u00A9alb";
// Plain ASCII, code 0x61415254 ('a' 0x61, 'A' 0x41, 'R' 0x52, 'T' 0x54); it has no entry in the
// iTunes table, so it has no common key.
inline constexpr std::string_view AVMetadataiTunesMetadataKeyAlbumArtist = "aART";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyUserComment = "\u00A9cmt";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyComposer = "\u00A9wrt";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyCopyright = "cprt";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyCoverArt = "covr";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyDescription = "desc";
// Unlike ©too, this key is not mapped to software.
inline constexpr std::string_view AVMetadataiTunesMetadataKeyEncodedBy = "\u00A9enc";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyEncodingTool = "\u00A9too";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyGrouping = "\u00A9grp";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyLyrics = "\u00A9lyr";
// Neither this key nor ©gen maps to the common key type, unlike the ID3 frame TCON.
inline constexpr std::string_view AVMetadataiTunesMetadataKeyPredefinedGenre = "gnre";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyUserGenre = "\u00A9gen";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyReleaseDate = "\u00A9day";
// Like disk and tmpo, it has no common key.
inline constexpr std::string_view AVMetadataiTunesMetadataKeyTrackNumber = "trkn";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyDiscNumber = "disk";
inline constexpr std::string_view AVMetadataiTunesMetadataKeyBeatsPerMin = "tmpo";

// Data types of item values.
inline constexpr std::string_view kMetadataBaseDataTypeRawData = "com.apple.metadata.datatype.raw-data";
// Nothing in MetadataItem reads the dataType property, so stringValue and numberValue go by the
// kind of the value itself, not by this tag.
inline constexpr std::string_view kMetadataBaseDataTypeUTF8 = "com.apple.metadata.datatype.UTF-8";
inline constexpr std::string_view kMetadataBaseDataTypeUTF16 = "com.apple.metadata.datatype.UTF-16";
inline constexpr std::string_view kMetadataBaseDataTypeJPEG = "com.apple.metadata.datatype.JPEG";
inline constexpr std::string_view kMetadataBaseDataTypePNG = "com.apple.metadata.datatype.PNG";
inline constexpr std::string_view kMetadataBaseDataTypeBMP = "com.apple.metadata.datatype.BMP";
inline constexpr std::string_view kMetadataBaseDataTypeSInt32 = "com.apple.metadata.datatype.int32";
inline constexpr std::string_view kMetadataBaseDataTypeSInt64 = "com.apple.metadata.datatype.int64";
inline constexpr std::string_view kMetadataBaseDataTypeUInt32 = "com.apple.metadata.datatype.uint32";
inline constexpr std::string_view kMetadataBaseDataTypeUInt64 = "com.apple.metadata.datatype.uint64";
inline constexpr std::string_view kMetadataBaseDataTypeDictionary = "com.apple.metadata.datatype.dictionary";

// Entries of an ID3 picture item's dictionary value.
inline constexpr std::string_view kID3PictureDataKey = "data";
inline constexpr std::string_view kID3PictureMIMETypeKey = "MIMEType";
inline constexpr std::string_view kID3PictureTypeKey = "picturetype";
// Same text as the common key description but only names a dictionary entry; it takes no part in
// key lookups.
inline constexpr std::string_view kID3PictureDescriptionKey = "description";

// The largest embedded picture that the tag readers take; a larger one is left out with a log
// line. No cover needs more, and reading one of hundreds of megabytes on every open is what a
// damaged or hostile file costs otherwise.
inline constexpr std::size_t kLargestEmbeddedPicture = 16 * 1024 * 1024;

// The extra attribute that holds the description of an ID3 comment, lyric or user text frame.
inline constexpr std::string_view kMetadataExtraAttributeInfoKey = "info";

}
