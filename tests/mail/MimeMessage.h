#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>

#include "platform/foundation/Value.h"

// A reader of the Internet messages that the composer writes, as a mail program would read
// them: unfolded headers, multipart bodies split at their boundary, base64 and RFC 2047 decoded.
struct MimeEntity {
    std::vector<std::pair<std::string, std::string>> headers; // unfolded, in order
    std::string body; // as it stands (CRLF lines)
    std::vector<MimeEntity> parts; // of a multipart body
    std::vector<std::string> rawHeaderLines; // before unfolding

    std::optional<std::string> header(std::string_view name) const
    {
        for (const auto& [key, value] : headers) {
            if (g_ascii_strcasecmp(key.c_str(), std::string(name).c_str()) == 0)
                return value;
        }
        return std::nullopt;
    }

    std::size_t headerCount(std::string_view name) const
    {
        std::size_t count = 0;
        for (const auto& [key, value] : headers)
            count += g_ascii_strcasecmp(key.c_str(), std::string(name).c_str()) == 0;
        return count;
    }

    // A parameter of a header ("boundary" of Content-Type): quoted or not, or RFC 2231 encoded
    // (name*=UTF-8''...), decoded.
    std::optional<std::string> headerParameter(std::string_view headerName, std::string_view name) const
    {
        auto value = header(headerName);
        if (!value)
            return std::nullopt;
        std::string text = *value;
        for (std::size_t at = text.find(';'); at != std::string::npos; at = text.find(';', at + 1)) {
            std::size_t start = text.find_first_not_of(' ', at + 1);
            if (start == std::string::npos)
                break;
            auto equals = text.find('=', start);
            if (equals == std::string::npos)
                break;
            std::string key = text.substr(start, equals - start);
            std::string raw = text.substr(equals + 1);
            if (key == std::string(name) + "*") {
                auto end = raw.find(';');
                raw = raw.substr(0, end);
                auto quote = raw.find("''");
                return percentDecode(raw.substr(quote + 2));
            }
            if (key != name)
                continue;
            if (!raw.empty() && raw[0] == '"') {
                std::string out;
                for (std::size_t i = 1; i < raw.size() && raw[i] != '"'; ++i) {
                    if (raw[i] == '\\')
                        ++i;
                    out += raw[i];
                }
                return out;
            }
            return raw.substr(0, raw.find(';'));
        }
        return std::nullopt;
    }

    ns::Bytes decodedBody() const
    {
        if (header("Content-Transfer-Encoding") == "base64")
            return base64Decode(body);
        return ns::Bytes(body.begin(), body.end());
    }

    static ns::Bytes base64Decode(const std::string& text)
    {
        std::string clean;
        for (char c : text) {
            if (c != '\r' && c != '\n')
                clean += c;
        }
        gsize length = 0;
        guchar* data = g_base64_decode(clean.c_str(), &length);
        ns::Bytes bytes(data, data + length);
        g_free(data);
        return bytes;
    }

    static std::string percentDecode(const std::string& text)
    {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    // RFC 2047 words (B encoding, UTF-8) decoded; whitespace between adjacent words dropped.
    static std::string decodeWords(const std::string& text)
    {
        std::string out;
        std::size_t i = 0;
        bool lastWasWord = false;
        while (i < text.size()) {
            if (text.compare(i, 10, "=?UTF-8?B?") == 0) {
                auto end = text.find("?=", i + 10);
                auto bytes = base64Decode(text.substr(i + 10, end - i - 10));
                if (lastWasWord) {
                    while (!out.empty() && out.back() == ' ')
                        out.pop_back();
                }
                out.append(bytes.begin(), bytes.end());
                i = end + 2;
                lastWasWord = true;
            } else {
                if (text[i] != ' ')
                    lastWasWord = false;
                out += text[i++];
            }
        }
        return out;
    }

    static MimeEntity parse(const std::string& text)
    {
        MimeEntity entity;
        auto split = text.find("\r\n\r\n");
        std::string head = text.substr(0, split);
        entity.body = split == std::string::npos ? std::string() : text.substr(split + 4);
        std::size_t start = 0;
        while (start < head.size()) {
            auto end = head.find("\r\n", start);
            if (end == std::string::npos)
                end = head.size();
            std::string line = head.substr(start, end - start);
            entity.rawHeaderLines.push_back(line);
            if (!line.empty() && (line[0] == ' ' || line[0] == '\t'))
                entity.headers.back().second += line; // unfolding keeps the whitespace
            else if (auto colon = line.find(':'); colon != std::string::npos)
                entity.headers.emplace_back(line.substr(0, colon), line.substr(std::min(line.find_first_not_of(' ', colon + 1), line.size())));
            start = end + 2;
        }
        if (auto boundary = entity.headerParameter("Content-Type", "boundary")) {
            std::string delimiter = "\r\n--" + *boundary;
            auto at = entity.body.find("--" + *boundary); // the first may follow the preamble's CRLF directly
            at = entity.body.find("\r\n", at);
            while (at != std::string::npos) {
                auto next = entity.body.find(delimiter, at);
                if (next == std::string::npos)
                    break;
                entity.parts.push_back(parse(entity.body.substr(at + 2, next - at - 2)));
                if (entity.body.compare(next + delimiter.size(), 2, "--") == 0)
                    break;
                at = entity.body.find("\r\n", next + delimiter.size());
            }
        }
        return entity;
    }
};
