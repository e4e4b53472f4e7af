#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Rect.h"
#include "platform/uikit/Forward.h"

namespace ui {

// What a decoding initialiser reads: one object of an interface file (its properties as the
// file writes them, see Nib.h for the forms) and the subviews already decoded for it.
// A value that has the wrong form reads as absent and is logged with the object's place in the file.
class Coder {
public:
    Coder(ns::Dictionary properties, std::vector<std::shared_ptr<View>> subviews, std::string place);

    bool containsValueForKey(std::string_view key) const;
    const ns::Value& decodeObjectForKey(std::string_view key) const;

    std::optional<bool> decodeBoolForKey(std::string_view key) const;
    std::optional<long> decodeIntegerForKey(std::string_view key) const;
    std::optional<double> decodeDoubleForKey(std::string_view key) const;
    std::optional<std::string> decodeStringForKey(std::string_view key) const;
    // [x, y, width, height] or {"x":..., "y":..., "width":..., "height":...}.
    std::optional<cg::Rect> decodeRectForKey(std::string_view key) const;
    // [x, y] or {"x":..., "y":...}.
    std::optional<cg::Point> decodePointForKey(std::string_view key) const;
    // [width, height] or {"width":..., "height":...}.
    std::optional<cg::Size> decodeSizeForKey(std::string_view key) const;
    // [top, left, bottom, right] or {"top":..., "left":..., "bottom":..., "right":...}.
    std::optional<cg::EdgeInsets> decodeEdgeInsetsForKey(std::string_view key) const;
    // See decodeColor.
    std::optional<cg::Color> decodeColorForKey(std::string_view key) const;
    // See decodeImage.
    cg::ImagePtr decodeImageForKey(std::string_view key) const;
    // {"size": 14, "bold": true, "name": "Helvetica"} or a size alone; "fontSize" is read too.
    std::optional<cg::Font> decodeFontForKey(std::string_view key) const;
    // A number, or a name from `names` (its index is the value).
    std::optional<long> decodeEnumForKey(std::string_view key, const std::vector<std::string_view>& names) const;

    // "#RRGGBB", "#RRGGBBAA", a name ("white", "clear", "red", "lightGray", ...),
    // {"white": w, "alpha": a}, {"red": r, "green": g, "blue": b, "alpha": a} (components 0..1),
    // or {"pattern": image} for a pattern colour.
    static std::optional<cg::Color> decodeColor(const ns::Value& value);
    // An image name ("Play.png"), or {"name": "unselectedSlide", "leftCap": 5, "topCap": 4} for
    // a stretchable image, or {"name": ..., "capInsets": [t, l, b, r]} for a resizable one.
    static cg::ImagePtr decodeImage(const ns::Value& value);

    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    const ns::Dictionary& properties() const { return m_properties; }
    // Where the object is in its file, for log lines ("CHMMakerViewController.json: slider").
    const std::string& place() const { return m_place; }

    // Logs a property that could not be read.
    void reportInvalid(std::string_view key) const;

private:
    ns::Dictionary m_properties;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::string m_place;
};

}
