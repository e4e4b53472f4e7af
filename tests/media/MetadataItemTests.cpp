/*
 * Checks how metadata items derive a common key, an identifier and typed values from their key
 * space, key and value. It also checks four-character code conversion, filtering of item arrays
 * and copy independence. Each test builds items through the local item helper and walks a table of
 * cases, with SCOPED_TRACE naming the failing row.
 */
#include <gtest/gtest.h>

#include "platform/media/MetadataConstants.h"
#include "platform/media/MutableMetadataItem.h"

namespace {

using av::MetadataItem;
using av::MutableMetadataItem;

// Builds a mutable item from a key space, key and value; the value defaults to an empty ns::Value
// when a test does not care about it.
std::shared_ptr<MutableMetadataItem> item(std::optional<std::string> keySpace, ns::Value key, ns::Value value = {})
{
    auto i = MutableMetadataItem::metadataItem();
    i->setKeySpace(std::move(keySpace));
    i->setKey(std::move(key));
    i->setValue(std::move(value));
    return i;
}

}

TEST(MetadataItem, CommonKeyAndIdentifierFollowTheKey)
{
    struct Case {
        std::optional<std::string> keySpace;
        ns::Value key;
        std::optional<std::string> commonKey;
        std::optional<std::string> identifier;
    };
    // The common key depends on the key space as well as the key: the same integer code gives
    // title under itsk but nothing under udta, and TT2 maps to title like TIT2. Identifiers use
    // the prefix common for comn and percent-escape bytes above ASCII: an integer key's byte A9
    // becomes %A9, while the string key's U+00A9 becomes its two UTF-8 bytes %C2%A9. A missing key
    // space or key yields neither value.
    const Case cases[] = {
        { "org.id3", "TIT2", "title", "id3/TIT2" },
        { "org.id3", "TPE1", "artist", "id3/TPE1" },
        { "org.id3", "APIC", "artwork", "id3/APIC" },
        { "org.id3", "TT2", "title", "id3/TT2" },
        { "org.id3", "TLEN", std::nullopt, "id3/TLEN" },
        { "itsk", std::int64_t(0xA96E616D), "title", "itsk/%A9nam" },
        { "itsk", "\u00A9ART", "artist", "itsk/%C2%A9ART" },
        { "itsk", std::int64_t(0x636F7672), "artwork", "itsk/covr" },
        { "itsk", std::int64_t(0x746D706F), std::nullopt, "itsk/tmpo" },
        { "comn", "albumName", "albumName", "common/albumName" },
        { "comn", "notACommonKey", std::nullopt, "common/notACommonKey" },
        { "udta", std::int64_t(0xA96E616D), std::nullopt, "udta/%A9nam" },
        { std::nullopt, "TIT2", std::nullopt, std::nullopt },
        { "org.id3", ns::Value(), std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ns::describe(c.key));
        auto i = item(c.keySpace, c.key);
        EXPECT_EQ(i->commonKey(), c.commonKey);
        EXPECT_EQ(i->identifier(), c.identifier);
    }
}

TEST(MetadataItem, TypedReadingsOfTheValue)
{
    struct Case {
        ns::Value value;
        std::optional<std::string> string;
        std::optional<ns::Value> number;
        bool hasData;
    };
    // A string reads as a number only when its whole text is numeric apart from surrounding
    // spaces, so 12abc and the empty string give none; numbers read back as text such as 42 and
    // 0.25. Only raw bytes count as data: a dictionary with a data entry does not, and a null
    // value gives nothing at all.
    const Case cases[] = {
        { "Title", "Title", std::nullopt, false },
        { " 30000 ", " 30000 ", ns::Value(30000), false },
        { "2.5", "2.5", ns::Value(2.5), false },
        { "12abc", "12abc", std::nullopt, false },
        { "", "", std::nullopt, false },
        { 42, "42", ns::Value(42), false },
        { 0.25, "0.25", ns::Value(0.25), false },
        { ns::Bytes { 1, 2 }, std::nullopt, std::nullopt, true },
        { ns::Dictionary { { "data", ns::Value(ns::Bytes { 1 }) } }, std::nullopt, std::nullopt, false },
        { ns::Value(), std::nullopt, std::nullopt, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ns::describe(c.value));
        auto i = item("org.id3", "TXXX", c.value);
        EXPECT_EQ(i->stringValue(), c.string);
        EXPECT_EQ(i->numberValue(), c.number);
        EXPECT_EQ(i->dataValue().has_value(), c.hasData);
    }
}

TEST(MetadataItem, FourCharacterCodes)
{
    // Length counts characters, not UTF-8 bytes: U+00A9 takes two bytes but fills one slot, while
    // U+20AC cannot fit in one byte and is refused.
    EXPECT_EQ(MetadataItem::fourCharCodeFromString("\u00A9nam"), 0xA96E616Du);
    EXPECT_EQ(MetadataItem::fourCharCodeFromString("covr"), 0x636F7672u);
    EXPECT_EQ(MetadataItem::fourCharCodeFromString("cov"), std::nullopt);
    EXPECT_EQ(MetadataItem::fourCharCodeFromString("covrs"), std::nullopt);
    EXPECT_EQ(MetadataItem::fourCharCodeFromString("\u20ACnam"), std::nullopt); // beyond one byte
    EXPECT_EQ(MetadataItem::stringFromFourCharCode(0xA96E616D), "\u00A9nam");
    // A negative integer key gives no code.
    EXPECT_EQ(MetadataItem::fourCharCodeFromKey(ns::Value(-1)), std::nullopt);
    for (std::uint32_t code : { 0xA9415254u, 0x61415254u, 0x2D2D2D2Du })
        EXPECT_EQ(MetadataItem::fourCharCodeFromString(MetadataItem::stringFromFourCharCode(code)), code);
}

TEST(MetadataItem, FilteringByKeyAndKeySpaceAndByIdentifier)
{
    // The trailing nullptr checks that filtering skips empty entries.
    const av::MetadataItems items = {
        item("org.id3", "TIT2", "id3 title"),
        item("itsk", std::int64_t(0xA96E616D), "itunes title"),
        item("org.id3", "TPE1", "id3 artist"),
        item("comn", "title", "common title"),
        nullptr,
    };
    // Dereferences each found item's string value without a check, so every matched item here must
    // hold a string.
    auto values = [](const av::MetadataItems& found) {
        std::vector<std::string> out;
        for (const auto& i : found)
            out.push_back(*i->stringValue());
        return out;
    };
    using Strings = std::vector<std::string>;
    // In the common key space, items match by their derived common key, so the ID3, iTunes and
    // common title items all match, in array order.
    EXPECT_EQ(values(MetadataItem::metadataItemsFromArrayWithKeyKeySpace(items, "title", av::AVMetadataKeySpaceCommon)),
        (Strings { "id3 title", "itunes title", "common title" }));
    // An iTunes key matches whether it is given as its string form or as the integer code.
    EXPECT_EQ(values(MetadataItem::metadataItemsFromArrayWithKeyKeySpace(items, "\u00A9nam", av::AVMetadataKeySpaceiTunes)),
        (Strings { "itunes title" }));
    EXPECT_EQ(values(MetadataItem::metadataItemsFromArrayWithKeyKeySpace(items, std::int64_t(0xA96E616D), av::AVMetadataKeySpaceiTunes)),
        (Strings { "itunes title" }));
    EXPECT_EQ(values(MetadataItem::metadataItemsFromArrayWithKeyKeySpace(items, "TPE1", av::AVMetadataKeySpaceID3)), (Strings { "id3 artist" }));
    EXPECT_TRUE(MetadataItem::metadataItemsFromArrayWithKeyKeySpace(items, "TPE1", av::AVMetadataKeySpaceiTunes).empty());
    EXPECT_EQ(values(MetadataItem::metadataItemsFromArrayFilteredByIdentifier(items, "itsk/%A9nam")), (Strings { "itunes title" }));
}

TEST(MetadataItem, CopiesAreIndependent)
{
    auto original = item("org.id3", "TIT2", "before");
    original->setLocale("eng");
    // copy() gives a MetadataItem snapshot and mutableCopy() a new mutable item from it; later
    // changes to original or again must not reach frozen.
    std::shared_ptr<MetadataItem> frozen = original->copy();
    auto again = frozen->mutableCopy();
    original->setValue("after");
    again->setKey("TPE1");
    EXPECT_EQ(frozen->stringValue(), "before");
    EXPECT_EQ(frozen->key(), ns::Value("TIT2"));
    EXPECT_EQ(frozen->locale(), "eng");
    // The common key follows the changed key rather than being kept from the copy.
    EXPECT_EQ(again->commonKey(), "artist");
    EXPECT_EQ(original->stringValue(), "after");
}
