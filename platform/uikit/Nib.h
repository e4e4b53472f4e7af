#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/Forward.h"

namespace ui {

// An interface file: a JSON description of a tree of views, read from
// "<bundle>/Interface/<name>.json", instantiated for an owner (the controller whose screen it
// is, or a view).
//
// The file:
//
//   {
//     "view": { object },               the root view: becomes the owner's view
//     "objects": [ { object }, ... ]    other top-level views, outside the tree (optional)
//   }
//
// An object:
//
//   {
//     "class": "Label",                 a registered view class (ClassRegistry); "View" if absent
//     "id": "title",                    a name that "outlets" entries of the file refer to
//     "outlet": "titleLabel",           connects the owner's outlet of that name to this object
//     "outlets": {"rangeImage": "bar"}, this object's own outlets: outlet name -> object id
//     "actions": {"touchUpInside": "didPressSaveButton"},
//                                       control event (a name like "touchUpInside",
//                                       "valueChanged", "editingChanged", or a number) -> the
//                                       owner's action (a name, or a list of names)
//     "delegate": "owner",              this view's delegate (and "dataSource") is the owner
//     "subviews": [ { object }, ... ],  in order, the last on top
//     ...properties
//   }
//
// Properties every view reads: "frame" [x, y, width, height], "tag", "hidden", "alpha",
// "backgroundColor", "autoresizingMask" (a number, or a list of "flexibleLeftMargin",
// "flexibleWidth", "flexibleRightMargin", "flexibleTopMargin", "flexibleHeight",
// "flexibleBottomMargin"), "contentMode" (a number or "scaleToFill", "scaleAspectFit",
// "scaleAspectFill", "redraw", "center", "top", ...), "userInteractionEnabled",
// "clipsToBounds", "opaque", "cornerRadius", "borderWidth", "borderColor", "tintColor".
// Classes read their own: a label "text", "font" ({"size": 14, "bold": true, "name": ...} or a
// size; or "fontSize"), "textColor", "textAlignment" ("left", "center", "right"),
// "numberOfLines", "lineBreakMode", "adjustsFontSizeToFitWidth", "minimumScaleFactor"; a button
// "buttonType", and "title", "titleColor", "image", "backgroundImage" — one value for the normal
// state or {"normal": ..., "highlighted": ..., "disabled": ..., "selected": ...}; "font",
// "enabled", "selected"; an image view "image", "highlightedImage"; a text field "text",
// "placeholder", "font", "textColor", "textAlignment", "borderStyle", "keyboardType",
// "keyboardAppearance", "returnKeyType", "secureTextEntry", "clearButtonMode"; a scroll view
// "contentSize", "contentInset", "minimumZoomScale", "maximumZoomScale", "bounces",
// "showsHorizontalScrollIndicator", "showsVerticalScrollIndicator", "scrollEnabled"; an
// activity indicator "activityIndicatorViewStyle", "hidesWhenStopped", "animating", "color".
// Colours: "#RRGGBB", "#RRGGBBAA", a name ("white", "clear", "lightGray"...), {"white": w,
// "alpha": a}, {"red": r, "green": g, "blue": b, "alpha": a}, {"pattern": image}. Images: a
// name ("Play.png") or {"name": ..., "leftCap": 5, "topCap": 4} for a stretchable one.
//
// Instantiation: each object is made by its class's decoding initialiser (initWithCoder), its
// subviews first, so a view's initialiser finds them in place; then the objects' own outlets,
// the owner's outlets, the actions and the delegates are connected; then every view is told
// awakeFromNib. A name that does not resolve (class, outlet, action, id) is logged and skipped.
class Nib {
public:
    struct Contents {
        std::shared_ptr<View> view; // the root view
        std::vector<std::shared_ptr<View>> topLevelObjects; // the root view first
        std::map<std::string, std::shared_ptr<View>> objectsById;
    };

    // The file "Interface/<name>.json" of the bundle folder (the main bundle when none); empty
    // when there is no such file. A file that is not a valid interface file is logged.
    static std::shared_ptr<Nib> nibWithNibName(std::string_view name, std::optional<std::filesystem::path> bundleFolder = std::nullopt);
    static std::shared_ptr<Nib> nibWithContentsOfFile(const std::filesystem::path& hostPath);
    // From JSON text; `name` names it in log lines.
    static std::shared_ptr<Nib> nibWithJSON(std::string_view text, std::string name);

    // Where a named interface file would be: "<bundle>/Interface/<name>.json".
    static std::filesystem::path pathForNibName(std::string_view name, std::optional<std::filesystem::path> bundleFolder = std::nullopt);

    Contents instantiateWithOwner(const std::shared_ptr<Responder>& owner) const;

    const std::string& name() const { return m_name; }

protected:
    Nib(ns::Dictionary description, std::string name);

private:
    ns::Dictionary m_description;
    std::string m_name;
};

}
