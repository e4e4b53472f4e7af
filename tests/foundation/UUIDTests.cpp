/*
 * Checks that new identifiers are random version-four UUIDs written as 36 upper-case characters in
 * dash-separated groups. fromString must read its own output and lower-case text, and reject any
 * other shape.
 */
#include "platform/foundation/UUID.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(UUIDTests, ANewIdentifierIsARandomVersionFourIdentifierWrittenInUpperCaseGroups)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string text = ns::UUID().UUIDString();
        ASSERT_EQ(text.size(), 36u) << text;
        for (std::size_t at : { 8u, 13u, 18u, 23u })
            EXPECT_EQ(text[at], '-') << text;
        // Index 14 is the first digit of the third group and index 19 the first digit of the
        // fourth. All 64 draws must also differ from one another.
        EXPECT_EQ(text[14], '4') << "version 4: " << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos)
            << "the standard's variant: " << text;
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(UUIDTests, ATextReadsBackAsTheSameIdentifierAndAnythingElseReadsAsNone)
{
    const ns::UUID made;
    EXPECT_EQ(ns::UUID::fromString(made.UUIDString()), made);
    const auto lower = ns::UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->UUIDString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

    // Rejected texts: empty, no dashes, one digit short, one digit over, a wrong separator, a
    // non-hex digit and a trailing newline. Parsing must therefore check the whole text.
    for (const char* text : { "", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",
             "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F\n" })
        EXPECT_FALSE(ns::UUID::fromString(text)) << '"' << text << '"';
}

}
