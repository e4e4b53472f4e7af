/*
 * Checks a text against the User-Agent grammar with a small forward reader, and encodes in
 * hexadecimal the texts that fail so that the engine accepts them. isValid reads one product, then
 * repeatedly blanks followed by a comment or a product until the end; any other character makes it
 * false. engineForm chooses between the text and its encoded form by that check, and pageScript
 * turns the encoded form back inside pages.
 */
#include "platform/web/UserAgentHeader.h"

#include <fmt/format.h>

namespace web::UserAgentHeader {

namespace {

bool isTokenCharacter(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    // The cast makes bytes from 0x80 up negative chars that never match, so tokens are ASCII only.
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isCommentText(unsigned char c)
{
    // Comment text leaves out '(' 0x28, ')' 0x29 and '\\' 0x5C, which comment() handles itself.
    return c == '\t' || c == ' ' || (c >= 0x21 && c <= 0x27) || (c >= 0x2A && c <= 0x5B)
        || (c >= 0x5D && c <= 0x7E) || c >= 0x80;
}

// The grammar's parts, read one after another from the start; each moves past what it read and
// answers false when the text there is not such a part.
class Reader {
public:
    explicit Reader(std::string_view text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_at == m_text.size(); }

    bool token()
    {
        const std::size_t start = m_at;
        while (!atEnd() && isTokenCharacter(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
        return m_at > start;
    }

    // token ["/" token]
    bool product()
    {
        if (!token())
            return false;
        if (!atEnd() && m_text[m_at] == '/') {
            ++m_at;
            return token();
        }
        return true;
    }

    // "(" *( ctext / quoted-pair / comment ) ")"
    bool comment()
    {
        if (atEnd() || m_text[m_at] != '(')
            return false;
        ++m_at;
        while (!atEnd()) {
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c == ')') {
                ++m_at;
                return true;
            }
            // Comments nest by recursion, and an unclosed inner comment fails the outer one.
            if (c == '(') {
                if (!comment())
                    return false;
            } else if (c == '\\') {
                // A backslash needs a following byte, which may be anything but a control other
                // than tab, or DEL.
                if (m_at + 1 >= m_text.size())
                    return false;
                const auto quoted = static_cast<unsigned char>(m_text[m_at + 1]);
                if (quoted < 0x20 && quoted != '\t')
                    return false;
                if (quoted == 0x7F)
                    return false;
                m_at += 2;
            } else if (isCommentText(c)) {
                ++m_at;
            } else {
                return false;
            }
        }
        return false;
    }

    bool blanks()
    {
        const std::size_t start = m_at;
        while (!atEnd() && (m_text[m_at] == ' ' || m_text[m_at] == '\t'))
            ++m_at;
        return m_at > start;
    }

    bool startsComment() const { return !atEnd() && m_text[m_at] == '('; }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

}

bool isValid(std::string_view text)
{
    // product *( blanks ( product / comment ) )
    Reader reader(text);
    if (!reader.product())
        return false;
    while (!reader.atEnd()) {
        // Blanks must separate the parts and cannot end the text, so "A/1 " fails.
        if (!reader.blanks() || reader.atEnd())
            return false;
        // For "Safari/605.1.15 (KHTML)", product reads "Safari/605.1.15", blanks read the space,
        // and '(' hands the rest to comment.
        if (!(reader.startsComment() ? reader.comment() : reader.product()))
            return false;
    }
    return true;
}

std::string encoded(std::string_view text)
{
    std::string form(kEncodedPrefix);
    // Each byte becomes two lower-case digits ('A' is 0x41 and gives "41").
    for (unsigned char c : text)
        form += fmt::format("{:02x}", c);
    return form;
}

std::string engineForm(std::string_view text)
{
    return isValid(text) ? std::string(text) : encoded(text);
}

std::string pageScript()
{
    // The braces are doubled for fmt; agents without the prefix stay as they are.
    return fmt::format(R"((function () {{
    var prefix = '{}';
    var agent = navigator.userAgent;
    if (agent.indexOf(prefix) !== 0)
        return;
    var hex = agent.substring(prefix.length);
    var bytes = new Uint8Array(hex.length / 2);
    for (var i = 0; i < bytes.length; ++i)
        bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
    var text = new TextDecoder().decode(bytes);
    Object.defineProperty(Navigator.prototype, 'userAgent', {{ get: function () {{ return text; }}, configurable: true }});
}})();)",
        kEncodedPrefix);
}

}
