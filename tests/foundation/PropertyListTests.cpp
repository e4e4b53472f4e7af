#include "support/DeviceRootFixture.h"

#include "platform/foundation/PropertyList.h"

namespace {

using ns::Array;
using ns::Bytes;
using ns::Dictionary;
using ns::PropertyListFormat;
using ns::Value;

class PropertyListTests : public DeviceRootFixture { };

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

Value registry()
{
    return Value(Dictionary {
        { "classic", Value(Array { Value("system:Alarm"), Value("system:Ascending") }) },
        { "modern", Value(Array { Value("system:Chime") }) },
        { "flag", Value(true) },
        { "count", Value(42) },
        { "negative", Value(-7) },
        { "ratio", Value(0.25) },
        { "blob", Value(Bytes { 0, 1, 2, 255 }) },
        { "nested", Value(Dictionary { { "empty", Value(Array {}) }, { "name", Value("Ünïcødé") } }) },
    });
}

TEST_F(PropertyListTests, ReadsAnXMLRegistryFile)
{
    writeFile("/System/Library/PrivateFrameworks/ToneKit.framework/TKRingtones.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>classic</key>
	<array>
		<string>system:Alarm</string>
		<string>system:Bell &amp; Whistle</string>
	</array>
	<key>modern</key>
	<array/>
	<key>version</key>
	<integer>3</integer>
	<key>stamp</key>
	<date>2001-01-01T00:01:00Z</date>
	<key>blob</key>
	<data>AAEC/w==</data>
	<key>on</key>
	<true/>
	<key>half</key>
	<real>0.5</real>
</dict>
</plist>
)");
    auto plist = ns::propertyListWithContentsOfFile("/System/Library/PrivateFrameworks/ToneKit.framework/TKRingtones.plist");
    ASSERT_TRUE(plist);
    EXPECT_EQ((*plist)["classic"], Value(Array { Value("system:Alarm"), Value("system:Bell & Whistle") }));
    EXPECT_EQ((*plist)["modern"], Value(Array {}));
    EXPECT_EQ((*plist)["version"], Value(3));
    EXPECT_EQ((*plist)["stamp"], Value(978307260.0));
    EXPECT_EQ((*plist)["blob"], Value(Bytes { 0, 1, 2, 255 }));
    EXPECT_EQ((*plist)["on"], Value(true));
    EXPECT_EQ((*plist)["half"], Value(0.5));
}

TEST_F(PropertyListTests, WritesAndReadsBackBothFormats)
{
    for (auto format : { PropertyListFormat::XML, PropertyListFormat::Binary }) {
        SCOPED_TRACE(format == PropertyListFormat::XML ? "XML" : "binary");
        makeFolder("/tmp");
        ASSERT_TRUE(ns::writePropertyListToFile(registry(), "/tmp/registry.plist", format));
        auto header = readFile("/tmp/registry.plist").substr(0, 8);
        EXPECT_EQ(header == "bplist00", format == PropertyListFormat::Binary) << header;
        EXPECT_EQ(ns::propertyListWithContentsOfFile("/tmp/registry.plist"), registry());
    }
    auto xml = ns::dataWithPropertyList(Value("a & <b>"));
    ASSERT_TRUE(xml);
    std::string text(xml->begin(), xml->end());
    EXPECT_NE(text.find("<string>a &amp; &lt;b&gt;</string>"), std::string::npos) << text;
}

TEST_F(PropertyListTests, NullCannotBeWritten)
{
    EXPECT_FALSE(ns::dataWithPropertyList(Value()));
    EXPECT_FALSE(ns::dataWithPropertyList(Value(Array { Value(1), Value() })));
    EXPECT_FALSE(ns::dataWithPropertyList(Value(Dictionary { { "a", Value() } }), PropertyListFormat::Binary));
    EXPECT_FALSE(ns::writePropertyListToFile(Value(), "/tmp/x.plist"));
    EXPECT_FALSE(std::filesystem::exists(host("/tmp/x.plist")));
}

TEST_F(PropertyListTests, MissingOrMalformedFilesGiveNothing)
{
    auto binary = ns::dataWithPropertyList(registry(), PropertyListFormat::Binary);
    ASSERT_TRUE(binary);
    std::string truncatedBinary(binary->begin(), binary->begin() + static_cast<std::ptrdiff_t>(binary->size() / 2));
    std::string corruptBinary(binary->begin(), binary->end());
    for (std::size_t i = 8; i < corruptBinary.size(); i += 3)
        corruptBinary[i] = static_cast<char>(0xFF);

    const std::string malformed[] = {
        "",
        "not a property list",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
        "<plist version=\"1.0\"><dict><key>a</key><string>b</dict></plist>",
        "<plist><array><string>a</array></plist>",
        "bplist00",
        truncatedBinary,
        corruptBinary,
        std::string(1000, '<'),
    };
    for (const auto& text : malformed)
        EXPECT_FALSE(ns::propertyListWithData(bytesOf(text))) << text.substr(0, 60);

    EXPECT_FALSE(ns::propertyListWithContentsOfFile("/tmp/missing.plist"));
    makeFolder("/tmp/folder.plist");
    EXPECT_FALSE(ns::propertyListWithContentsOfFile("/tmp/folder.plist"));
}

}
