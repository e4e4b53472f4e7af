/*
 * Each alias is a std::unique_ptr whose deleter drops one reference with the matching cairo or
 * GObject release call. An alias should therefore hold only a pointer whose reference its holder
 * owns, such as one just created or one taken with cairo_reference.
 */
#pragma once

// Ownership helpers around cairo's and pango's C objects, shared by the graphics layer.

#include <memory>

#include <cairo.h>
#include <glib-object.h>

namespace cg::cairo {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct GObjectDeleter {
    void operator()(gpointer o) const { g_object_unref(o); }
};

using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDeleter>;
template<typename T>
using GObject = std::unique_ptr<T, GObjectDeleter>;

}
