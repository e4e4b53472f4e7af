#pragma once

// Forward declarations of the graphics layer's types.

#include <memory>

namespace cg {

struct Point;
struct Size;
struct Rect;
struct EdgeInsets;
struct CornerRadii;
struct AffineTransform;
class Color;
class Font;
class Gradient;
class Path;
class Image;
class Context;
class TextLayout;

using ImagePtr = std::shared_ptr<const Image>;

}
