#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ns {

// A URL as a value: its text and the parts read from it. Made either from a device path
// (a "file://" URL, percent-encoded) or from a text by the strict conversion, which escapes
// nothing of its own: a text holding a character a URL cannot hold gives no URL.
class URL {
public:
    // The file URL of a device path; a folder's URL ends with "/". The one-argument form asks
    // the device's file system whether the path is a folder (a path ending in "/" always is).
    static URL fileURLWithPath(std::string_view devicePath);
    static URL fileURLWithPath(std::string_view devicePath, bool isDirectory);

    // None for an empty text, a blank or other character outside a URL's alphabet, a "%" not
    // followed by two hexadecimal digits, a second "#", or a port that is not a number.
    static std::optional<URL> URLWithString(std::string_view text);

    const std::string& absoluteString() const { return m_string; }
    const std::optional<std::string>& scheme() const { return m_scheme; }
    // The host without IPv6 brackets; none when the URL has no authority or an empty host.
    std::optional<std::string> host() const;
    std::optional<int> port() const { return m_port; }
    // The path, percent-decoded, without a trailing slash (except "/" itself). A path whose
    // escapes are not UTF-8 is given as it stands, but for a file URL, whose path gives the
    // bytes of the file's name whatever they are.
    std::string path() const;
    // The query and fragment as they stand in the text (still percent-encoded).
    const std::optional<std::string>& query() const { return m_query; }
    const std::optional<std::string>& fragment() const { return m_fragment; }
    std::string lastPathComponent() const;
    std::string pathExtension() const;
    bool isFileURL() const;

    // The URL with one more path component, percent-encoded for a path; query and fragment stay.
    URL URLByAppendingPathComponent(std::string_view component) const;

    bool operator==(const URL& other) const { return m_string == other.m_string; }

private:
    URL() = default;
    static std::optional<URL> parse(std::string text);
    std::string compose() const;

    std::string m_string;
    std::optional<std::string> m_scheme;
    std::optional<std::string> m_authority; // as written: user info, host, port
    std::string m_host;
    std::optional<int> m_port;
    std::string m_path; // as written (percent-encoded)
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

// The characters that stay as they are when a part of a URL is percent-encoded.
inline constexpr std::string_view kURLPathAllowedCharacters
    = "!$&'()*+,-./0123456789:=@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~";
inline constexpr std::string_view kURLQueryAllowedCharacters
    = "!$&'()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~";

// Every byte of the text that is not one of the allowed ASCII characters becomes "%XX"
// (upper-case hexadecimal); non-ASCII characters are escaped byte by byte of their UTF-8.
std::string stringByAddingPercentEncodingWithAllowedCharacters(std::string_view text, std::string_view allowed);

// Every "%XX" replaced by the byte it encodes. None when a "%" is not followed by two
// hexadecimal digits or the decoded bytes are not valid UTF-8.
std::optional<std::string> stringByRemovingPercentEncoding(std::string_view text);

}
