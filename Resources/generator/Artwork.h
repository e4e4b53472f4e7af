#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <cairo.h>

namespace imagegen {

// One picture of the bundle: its file name (may hold a subfolder), its size in points and the
// code that draws it on a transparent canvas of that size.
struct Artwork {
    std::string fileName;
    int width;
    int height;
    void (*draw)(cairo_t*, int width, int height);
};

// Every picture that the application names.
const std::vector<Artwork>& allArtwork();

}
