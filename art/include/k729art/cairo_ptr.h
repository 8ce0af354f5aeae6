// Cairo's surfaces and drawing contexts owned: each destroyed with its
// owner, on every way out. The art's pen holds them so, and so does every
// library above that draws with cairo (k729render names them
// render::Surface and render::Context).
#pragma once

#include <cairo.h>

#include <memory>

namespace k729::art {

struct CairoDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

using Surface = std::unique_ptr<cairo_surface_t, CairoDestroy>;
using Context = std::unique_ptr<cairo_t, CairoDestroy>;

} // namespace k729::art
