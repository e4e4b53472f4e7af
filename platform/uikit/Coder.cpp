/*
 * Reads typed values from one element's property dictionary in an interface file: booleans,
 * numbers, strings, enums, geometry, colours, images and fonts. Each decode...ForKey returns
 * nothing when the key is absent. When the key is present but unreadable, it logs through
 * reportInvalid, naming the place and the key. The static decodeColor and decodeImage parse a bare
 * value without logging, so callers such as Button decide how to report. The shared numbers helper
 * reads geometry from either a list or a keyed dictionary.
 */
#include "platform/uikit/Coder.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/Log.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/Image.h"

namespace ui {

namespace {

// Booleans are accepted as numbers too, so true or false can stand where a number is expected.
std::optional<double> number(const ns::Value& value)
{
    if (!value.isNumber() && !value.isBool())
        return std::nullopt;
    return value.asDouble();
}

// Reads [a, b, ...] or {"k1": a, "k2": b, ...} into `count` numbers.
bool numbers(const ns::Value& value, const std::vector<const char*>& keys, double* out)
{
    // A list must have exactly as many items as there are keys, in key order, e.g. [10, 20, 100,
    // 44] for x, y, width, height. A dictionary needs every key and may carry others. On failure,
    // out may be partly written; callers then discard it.
    if (auto* list = value.asArray()) {
        if (list->size() != keys.size())
            return false;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto n = number((*list)[i]);
            if (!n)
                return false;
            out[i] = *n;
        }
        return true;
    }
    if (value.isDictionary()) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto n = number(value[keys[i]]);
            if (!n)
                return false;
            out[i] = *n;
        }
        return true;
    }
    return false;
}

std::optional<cg::Color> namedColor(std::string name)
{
    // Matching ignores case and an optional "color" suffix, so "RedColor" and "red" both give red.
    // The word "color" alone is only 5 characters long, so it keeps its text and matches nothing.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.size() > 5 && name.ends_with("color"))
        name.resize(name.size() - 5);
    // Built once; a name not in the table yields nullopt, which decodeColor passes on.
    static const std::vector<std::pair<std::string_view, cg::Color>> colors = {
        { "black", cg::Color::blackColor() },
        { "darkgray", cg::Color::darkGrayColor() },
        { "lightgray", cg::Color::lightGrayColor() },
        { "white", cg::Color::whiteColor() },
        { "gray", cg::Color::grayColor() },
        { "red", cg::Color::redColor() },
        { "green", cg::Color::greenColor() },
        { "blue", cg::Color::blueColor() },
        { "cyan", cg::Color::cyanColor() },
        { "yellow", cg::Color::yellowColor() },
        { "magenta", cg::Color::magentaColor() },
        { "orange", cg::Color::orangeColor() },
        { "purple", cg::Color::purpleColor() },
        { "brown", cg::Color::brownColor() },
        { "clear", cg::Color::clearColor() },
    };
    for (auto& [colorName, color] : colors) {
        if (colorName == name)
            return color;
    }
    return std::nullopt;
}

}

// place is used only to name the source in log messages.
Coder::Coder(ns::Dictionary properties, std::vector<std::shared_ptr<View>> subviews, std::string place)
    : m_properties(std::move(properties))
    , m_subviews(std::move(subviews))
    , m_place(std::move(place))
{
}

bool Coder::containsValueForKey(std::string_view key) const
{
    return m_properties.find(std::string(key)) != m_properties.end();
}

const ns::Value& Coder::decodeObjectForKey(std::string_view key) const
{
    // For an absent key this shared null value is returned, so the reference stays valid after the
    // call; containsValueForKey tells an absent key from a stored null.
    static const ns::Value null;
    auto it = m_properties.find(std::string(key));
    return it == m_properties.end() ? null : it->second;
}

void Coder::reportInvalid(std::string_view key) const
{
    // The log names the place, the key and a description of the value that was found.
    ns::logf("Interface file {}: the value of \"{}\" can't be read: {}", m_place, key, ns::describe(decodeObjectForKey(key)));
}

std::optional<bool> Coder::decodeBoolForKey(std::string_view key) const
{
    if (!containsValueForKey(key))
        return std::nullopt;
    const auto& value = decodeObjectForKey(key);
    // Numbers are accepted here as well as true and false.
    if (value.isBool() || value.isNumber())
        return value.asBool();
    reportInvalid(key);
    return std::nullopt;
}

std::optional<long> Coder::decodeIntegerForKey(std::string_view key) const
{
    if (!containsValueForKey(key))
        return std::nullopt;
    const auto& value = decodeObjectForKey(key);
    if (value.isNumber() || value.isBool())
        return static_cast<long>(*value.asInteger());
    reportInvalid(key);
    return std::nullopt;
}

std::optional<double> Coder::decodeDoubleForKey(std::string_view key) const
{
    if (!containsValueForKey(key))
        return std::nullopt;
    if (auto n = number(decodeObjectForKey(key)))
        return n;
    reportInvalid(key);
    return std::nullopt;
}

std::optional<std::string> Coder::decodeStringForKey(std::string_view key) const
{
    if (!containsValueForKey(key))
        return std::nullopt;
    if (auto* s = decodeObjectForKey(key).asString())
        return *s;
    reportInvalid(key);
    return std::nullopt;
}

std::optional<cg::Rect> Coder::decodeRectForKey(std::string_view key) const
{
    if (!containsValueForKey(key))
        return std::nullopt;
    double v[4];
    // The value is either [x, y, width, height] or a dictionary with those keys.
    if (numbers(decodeObjectForKey(key), { "x", "y", "width", "height" }, v))
        return cg::Rect(v[0], v[1], v[2], v[3]);
    reportInvalid(key);
    return std::nullopt;
}

std::optional<cg::Point> Coder::decodePointForKey(std::string_view key) const
{
    if (!containsValueForKey(key))
        return std::nullopt;
    double v[2];
    if (numbers(decodeObjectForKey(key), { "x", "y" }, v))
        return cg::Point { v[0], v[1] };
    reportInvalid(key);
    return std::nullopt;
}

std::optional<cg::Size> Coder::decodeSizeForKey(std::string_view key) const
{
    if (!containsValueForKey(key))
        return std::nullopt;
    double v[2];
    if (numbers(decodeObjectForKey(key), { "width", "height" }, v))
        return cg::Size { v[0], v[1] };
    reportInvalid(key);
    return std::nullopt;
}

std::optional<cg::EdgeInsets> Coder::decodeEdgeInsetsForKey(std::string_view key) const
{
    if (!containsValueForKey(key))
        return std::nullopt;
    double v[4];
    // In list form the order is top, left, bottom, right, the same as the EdgeInsets fields.
    if (numbers(decodeObjectForKey(key), { "top", "left", "bottom", "right" }, v))
        return cg::EdgeInsets { v[0], v[1], v[2], v[3] };
    reportInvalid(key);
    return std::nullopt;
}

std::optional<cg::Color> Coder::decodeColorForKey(std::string_view key) const
{
    if (!containsValueForKey(key))
        return std::nullopt;
    if (auto color = decodeColor(decodeObjectForKey(key)))
        return color;
    reportInvalid(key);
    return std::nullopt;
}

cg::ImagePtr Coder::decodeImageForKey(std::string_view key) const
{
    if (!containsValueForKey(key))
        return nullptr;
    auto image = decodeImage(decodeObjectForKey(key));
    if (!image)
        reportInvalid(key);
    return image;
}

std::optional<cg::Font> Coder::decodeFontForKey(std::string_view key) const
{
    if (!containsValueForKey(key)) {
        // Only the key "font" falls back to a separate "fontSize", which gives the system font of
        // that size; a fontSize of the wrong kind is logged under its own key.
        if (key == "font" && containsValueForKey("fontSize")) {
            if (auto size = decodeDoubleForKey("fontSize"))
                return cg::Font::systemFontOfSize(*size);
        }
        return std::nullopt;
    }
    const auto& value = decodeObjectForKey(key);
    // A bare number means a system font of that size.
    if (auto size = number(value))
        return cg::Font::systemFontOfSize(*size);
    if (value.isDictionary()) {
        // In the dictionary form, size defaults to 17 and bold to false. Example: {"name":
        // "Serif", "size": 14, "bold": true} loads Serif at 14 and, if that font is not bold,
        // Serif-Bold at 14.
        double size = number(value["size"]).value_or(17);
        bool bold = value["bold"].asBool().value_or(false);
        if (auto* name = value["name"].asString()) {
            auto font = cg::Font::fontWithName(*name, size);
            return bold && !font.isBold() ? cg::Font::fontWithName(*name + "-Bold", size) : font;
        }
        return bold ? cg::Font::boldSystemFontOfSize(size) : cg::Font::systemFontOfSize(size);
    }
    reportInvalid(key);
    return std::nullopt;
}

std::optional<long> Coder::decodeEnumForKey(std::string_view key, const std::vector<std::string_view>& names) const
{
    if (!containsValueForKey(key))
        return std::nullopt;
    const auto& value = decodeObjectForKey(key);
    // A number is returned as it is, without checking it against names.
    if (value.isNumber())
        return static_cast<long>(*value.asInteger());
    if (auto* name = value.asString()) {
        // A name maps to its index: with names {"custom", "system", ...}, "system" gives 1.
        // Matching is exact, including case.
        auto it = std::find(names.begin(), names.end(), *name);
        if (it != names.end())
            return static_cast<long>(it - names.begin());
    }
    reportInvalid(key);
    return std::nullopt;
}

std::optional<cg::Color> Coder::decodeColor(const ns::Value& value)
{
    if (auto* text = value.asString()) {
        // Only the #RRGGBB and #RRGGBBAA forms are parsed as hex; any other string, including
        // other lengths after '#', goes to the named colours.
        if (text->starts_with("#") && (text->size() == 7 || text->size() == 9)) {
            double components[4] = { 0, 0, 0, 1 };
            // i steps over the digit pairs after '#', and component i/2 takes the characters at
            // i+1 and i+2. Example: "#FF8000" gives 1, 128/255 ≈ 0.502 and 0, with alpha left at
            // 1; a ninth character fills alpha. Any non-hex digit rejects the whole string.
            for (std::size_t i = 0; i + 1 < text->size(); i += 2) {
                const int high = ns::hexadecimalDigitValue((*text)[i + 1]);
                const int low = ns::hexadecimalDigitValue((*text)[i + 2]);
                if (high < 0 || low < 0)
                    return std::nullopt;
                components[i / 2] = (high * 16 + low) / 255.0;
            }
            return cg::Color::rgba(components[0], components[1], components[2], components[3]);
        }
        return namedColor(*text);
    }
    if (!value.isDictionary())
        return std::nullopt;
    // alpha applies to every dictionary form and defaults to 1. A pattern takes precedence over
    // white, and white over red/green/blue, whatever other keys are present; a pattern image that
    // can't be read rejects the colour.
    double alpha = number(value["alpha"]).value_or(1.0);
    if (!value["pattern"].isNull()) {
        auto image = decodeImage(value["pattern"]);
        if (!image)
            return std::nullopt;
        return cg::Color::colorWithPatternImage(image).colorWithAlphaComponent(alpha);
    }
    if (auto white = number(value["white"]))
        return cg::Color::white(*white, alpha);
    auto red = number(value["red"]);
    auto green = number(value["green"]);
    auto blue = number(value["blue"]);
    // All three channels are required; a missing one gives nullopt, not 0.
    if (red && green && blue)
        return cg::Color::rgba(*red, *green, *blue, alpha);
    return std::nullopt;
}

cg::ImagePtr Coder::decodeImage(const ns::Value& value)
{
    // A string is an image name, and a dictionary must carry "name"; either way, an image that
    // can't be found gives nullptr.
    if (auto* name = value.asString())
        return cg::Image::imageNamed(*name);
    auto* name = value["name"].asString();
    if (!name)
        return nullptr;
    auto image = cg::Image::imageNamed(*name);
    if (!image)
        return nullptr;
    // capInsets take precedence over leftCap/topCap; malformed capInsets reject the image rather
    // than falling back to the plain one.
    if (!value["capInsets"].isNull()) {
        double v[4];
        if (!numbers(value["capInsets"], { "top", "left", "bottom", "right" }, v))
            return nullptr;
        return image->resizableImageWithCapInsets({ v[0], v[1], v[2], v[3] });
    }
    auto left = number(value["leftCap"]);
    auto top = number(value["topCap"]);
    // Either cap alone is enough, and the other defaults to 0; cap widths are truncated, so a
    // leftCap of 5.7 becomes 5.
    if (left || top)
        return image->stretchableImageWithLeftCapWidth(static_cast<long>(left.value_or(0)), static_cast<long>(top.value_or(0)));
    return image;
}

}
