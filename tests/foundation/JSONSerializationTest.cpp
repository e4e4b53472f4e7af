/*
 * Checks the reader and writer of JSONSerialization through their variant results: reading gives a
 * Value or an Error, writing gives a string or an Error. The read helper turns an Error into a
 * failure, so test bodies compare plain Values, and the round-trip tests feed the writer's text
 * back through it.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/JSONSerialization.h"

namespace {

using ns::JSONSerialization;
using ns::Value;

// Records a non-fatal failure and returns a default Value, so the test goes on and its comparison
// then fails against the expected value.
ns::Value read(std::string_view text, ns::JSONOptions options = {})
{
    auto result = JSONSerialization::JSONObjectWithData(text, options);
    if (auto* error = std::get_if<ns::Error>(&result)) {
        ADD_FAILURE() << error->description();
        return {};
    }
    return std::get<Value>(result);
}

TEST(JSONSerializationTest, ReadsEachKindOfValue)
{
    struct Case {
        const char* text;
        Value expected;
    };
    const Case cases[] = {
        { "null", Value() },
        { "true", Value(true) },
        { "42", Value(42) },
        { "-7", Value(-7) },
        { "2.5", Value(2.5) },
        { "1e2", Value(100.0) },
        { "18446744073709551615", Value(18446744073709551615.0) },
        { R"("caf\u00e9")", Value("caf\u00e9") },
        { R"([1, "a", [], {}])", Value(ns::Array { Value(1), Value("a"), Value(ns::Array {}), Value(ns::Dictionary {}) }) },
        { R"({"b": {"c": false}})", Value(ns::Dictionary { { "b", Value(ns::Dictionary { { "c", Value(false) } }) } }) },
    };
    for (auto& c : cases) {
        auto value = read(c.text);
        EXPECT_EQ(value, c.expected) << c.text;
        // The kind is compared as well as the value: "1e2" must read as the real 100.0, not an
        // integer, and "18446744073709551615" as a real too.
        EXPECT_EQ(value.isReal(), c.expected.isReal()) << c.text;
    }
}

TEST(JSONSerializationTest, RejectsBrokenText)
{
    // An empty text, an unclosed object, a trailing comma, a missing colon and a cut-off literal
    // must each give the corrupt-data code.
    for (const char* text : { "", "{", "[1,]", "{\"a\" 1}", "nul" }) {
        auto result = JSONSerialization::JSONObjectWithData(text);
        auto* error = std::get_if<ns::Error>(&result);
        ASSERT_NE(error, nullptr) << text;
        EXPECT_EQ(error->code, JSONSerialization::kReadCorruptError);
    }
}

TEST(JSONSerializationTest, WritesWhatItReads)
{
    Value value(ns::Dictionary {
        { "name", Value("Tone \"one\"") },
        { "numbers", Value(ns::Array { Value(1), Value(0.1), Value(-3) }) },
        { "empty", Value() },
    });
    for (bool pretty : { false, true }) {
        // The first option turns pretty printing on, seen here as a newline in the output; the
        // second, the tagged byte form, stays off.
        auto text = JSONSerialization::dataWithJSONObject(value, { pretty, false });
        ASSERT_TRUE(std::holds_alternative<std::string>(text));
        EXPECT_EQ(std::get<std::string>(text).find('\n') != std::string::npos, pretty);
        EXPECT_EQ(read(std::get<std::string>(text)), value);
    }
}

TEST(JSONSerializationTest, BytesNeedTheTaggedForm)
{
    Value value(ns::Array { Value(ns::Bytes { 1, 2, 3, 250 }) });
    // Raw bytes have no plain JSON form, so without tagging the writer must refuse them with the
    // invalid-write code.
    auto plain = JSONSerialization::dataWithJSONObject(value);
    ASSERT_TRUE(std::holds_alternative<ns::Error>(plain));
    EXPECT_EQ(std::get<ns::Error>(plain).code, JSONSerialization::kWriteInvalidError);

    ns::JSONOptions tagged { false, true };
    auto text = JSONSerialization::dataWithJSONObject(value, tagged);
    ASSERT_TRUE(std::holds_alternative<std::string>(text));
    EXPECT_EQ(read(std::get<std::string>(text), tagged), value);
    // Without the option, or with a tag that is not base64, the object stays a dictionary.
    EXPECT_TRUE(read(std::get<std::string>(text)).asArray()->front().isDictionary());
    EXPECT_TRUE(read(R"({"$bytes": "not base64!"})", tagged).isDictionary());
}

TEST(JSONSerializationTest, NonFiniteNumbersCannotBeWritten)
{
    // 1.0 / 0.0 is positive infinity, which JSON has no literal for.
    auto text = JSONSerialization::dataWithJSONObject(Value(1.0 / 0.0));
    EXPECT_TRUE(std::holds_alternative<ns::Error>(text));
}

}
