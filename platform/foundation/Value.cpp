/*
 * Builds the printed form of a Value that describe returns. describeInto appends to one shared
 * output string and calls itself for each array item and dictionary entry, one depth deeper. Each
 * depth indents by four spaces, and a container's items sit one level deeper than its closing
 * bracket.
 */
#include "platform/foundation/Value.h"

#include <cctype>

#include <fmt/format.h>

namespace ns {

namespace {

// A string prints bare only when it is non-empty and made only of letters, digits and the
// characters _ . / $ :, so an empty string and "a b" both get quotes.
bool needsQuotes(const std::string& s)
{
    if (s.empty())
        return true;
    for (unsigned char c : s) {
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '/' || c == '$' || c == ':'))
            return true;
    }
    return false;
}

void describeInto(const Value& value, std::string& out, int indent)
{
    // pad indents the closing bracket at this depth and inner indents the items: at depth 1, pad
    // is four spaces and inner is eight.
    std::string pad(static_cast<std::size_t>(indent) * 4, ' ');
    std::string inner(static_cast<std::size_t>(indent + 1) * 4, ' ');
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += "<null>";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "1" : "0";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out += std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                out += fmt::format("{}", v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                out += needsQuotes(v) ? "\"" + v + "\"" : v;
            } else if constexpr (std::is_same_v<T, Bytes>) {
                out += "<";
                for (std::size_t i = 0; i < v.size(); ++i) {
                    // A space goes before every fourth byte after the first, so the bytes 01 02 03
                    // 04 05 print as <01020304 05>.
                    if (i && i % 4 == 0)
                        out += " ";
                    out += fmt::format("{:02x}", v[i]);
                }
                out += ">";
            } else if constexpr (std::is_same_v<T, Array>) {
                out += "(\n";
                for (std::size_t i = 0; i < v.size(); ++i) {
                    out += inner;
                    describeInto(v[i], out, indent + 1);
                    out += i + 1 < v.size() ? ",\n" : "\n";
                }
                out += pad + ")";
            } else if constexpr (std::is_same_v<T, Dictionary>) {
                out += "{\n";
                // std::map keeps its keys sorted, so a dictionary prints in key order.
                for (const auto& [key, item] : v) {
                    out += inner + (needsQuotes(key) ? "\"" + key + "\"" : key) + " = ";
                    describeInto(item, out, indent + 1);
                    out += ";\n";
                }
                out += pad + "}";
            }
        },
        value.storage());
}

}

std::string describe(const Value& value)
{
    std::string out;
    describeInto(value, out, 0);
    return out;
}

}
