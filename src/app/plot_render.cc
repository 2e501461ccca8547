// The picture as PDF or PNG: the SVG document rendered by librsvg onto a
// cairo surface that writes into memory.
#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "app/plot.h"

namespace {

// cairo's write function: appends to the string.  A failed append ends the
// stream with an error rather than throwing through C.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Owners of the C objects, freed in any case.
struct Handle {
  RsvgHandle* p = nullptr;
  ~Handle() {
    if (p) g_object_unref(p);
  }
};
struct Surface {
  cairo_surface_t* p = nullptr;
  ~Surface() {
    if (p) cairo_surface_destroy(p);
  }
};
struct Context {
  cairo_t* p = nullptr;
  ~Context() {
    if (p) cairo_destroy(p);
  }
};

std::string cairoWhy(cairo_status_t status) {
  return std::string("the picture could not be drawn: ") + cairo_status_to_string(status);
}

// Renders `svg` on `surface` with `cr`, the document's pixels scaled by
// `scale`.
bool draw(RsvgHandle* handle, cairo_t* cr, double width, double height, double scale,
          std::string& why) {
  cairo_scale(cr, scale, scale);
  RsvgRectangle viewport{0, 0, width, height};
  GError* error = nullptr;
  if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
    why = std::string("the picture could not be drawn: ") +
          (error && error->message ? error->message : "librsvg failed");
    if (error) g_error_free(error);
    return false;
  }
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    why = cairoWhy(cairo_status(cr));
    return false;
  }
  return true;
}

bool render(const std::string& svg, PictureType type, std::string& bytes, std::string& why) {
  Handle handle;
  GError* error = nullptr;
  handle.p = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(),
                                       &error);
  if (!handle.p) {
    why = std::string("the picture could not be read back for drawing: ") +
          (error && error->message ? error->message : "librsvg failed");
    if (error) g_error_free(error);
    return false;
  }
  rsvg_handle_set_dpi(handle.p, 96);
  double width = 0, height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.p, &width, &height) || !(width > 0) ||
      !(height > 0)) {
    why = "the picture has no size";
    return false;
  }
  bytes.clear();
  if (type == PictureType::Pdf) {
    // 96 pixels to the inch, 72 points: 0.75 point a pixel.
    Surface surface;
    surface.p = cairo_pdf_surface_create_for_stream(append, &bytes, width * 0.75, height * 0.75);
    cairo_pdf_surface_set_metadata(surface.p, CAIRO_PDF_METADATA_TITLE, "VURN results");
    cairo_pdf_surface_set_metadata(surface.p, CAIRO_PDF_METADATA_CREATOR, "vurn");
    {
      Context cr;
      cr.p = cairo_create(surface.p);
      if (!draw(handle.p, cr.p, width, height, 0.75, why)) return false;
    }
    cairo_surface_finish(surface.p);
    if (cairo_surface_status(surface.p) != CAIRO_STATUS_SUCCESS) {
      why = cairoWhy(cairo_surface_status(surface.p));
      return false;
    }
    return true;
  }
  // Two image pixels a pixel, for print and high-density screens; fewer
  // when the image would pass cairo's 32767 pixels a side or 400 million
  // pixels in all.
  double scale = 2;
  scale = std::min(scale, 32000 / std::max(width, height));
  scale = std::min(scale, std::sqrt(4e8 / (width * height)));
  const int w = std::max(1, static_cast<int>(std::ceil(width * scale)));
  const int h = std::max(1, static_cast<int>(std::ceil(height * scale)));
  Surface surface;
  surface.p = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(surface.p) != CAIRO_STATUS_SUCCESS) {
    why = cairoWhy(cairo_surface_status(surface.p));
    return false;
  }
  {
    Context cr;
    cr.p = cairo_create(surface.p);
    cairo_set_source_rgb(cr.p, 1, 1, 1);
    cairo_paint(cr.p);
    if (!draw(handle.p, cr.p, width, height, scale, why)) return false;
  }
  cairo_surface_flush(surface.p);
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface.p, append, &bytes);
  if (status != CAIRO_STATUS_SUCCESS) {
    why = cairoWhy(status);
    return false;
  }
  return true;
}

}  // namespace

bool renderPicture(const std::vector<ResultRow>& rows, const PlotOptions& options,
                   PictureType type, std::string& bytes, std::string& why) {
  try {
    std::string svg = plotSvg(rows, options);
    if (type == PictureType::Svg) {
      bytes = std::move(svg);
      return true;
    }
    if (render(svg, type, bytes, why)) return true;
  } catch (const std::bad_alloc&) {
    why = "not enough memory for the picture";
  }
  bytes.clear();
  return false;
}
