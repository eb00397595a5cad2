#include "platform/gui/window_background.h"

#include <xcb/xcb.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace kestrune::platform {

namespace {

// `value` (0 to 255) scaled into the bits of `mask`.
uint32_t Channel(uint32_t mask, int value) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint32_t top = mask >> shift;
  return ((static_cast<uint32_t>(value) * top + 127) / 255) << shift;
}

// The visual `id` of the screen and the depth it belongs to; null when the
// screen has no such visual.
const xcb_visualtype_t* FindVisual(const xcb_screen_t* screen, xcb_visualid_t id, uint8_t* depth) {
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id != id) continue;
      *depth = depths.data->depth;
      return visuals.data;
    }
  }
  return nullptr;
}

// The connection, the native window and its direct-colour visual with its
// depth; false when there is none of them.
struct TNativeWindow {
  xcb_connection_t* connection = nullptr;
  xcb_window_t id = 0;
  const xcb_visualtype_t* visual = nullptr;
  uint8_t depth = 0;
};

bool FindNativeWindow(const QWindow& window, TNativeWindow& native) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  native.connection = x11 ? x11->connection() : nullptr;
  if (!native.connection) return false;
  native.id = static_cast<xcb_window_t>(window.winId());
  const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
      xcb_get_window_attributes_reply(native.connection, xcb_get_window_attributes(native.connection, native.id),
                                      nullptr),
      &std::free);
  if (!attributes) return false;
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(native.connection)); screens.rem && !native.visual;
       xcb_screen_next(&screens)) {
    native.visual = FindVisual(screens.data, attributes->visual, &native.depth);
  }
  return native.visual && (native.visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                           native.visual->_class == XCB_VISUAL_CLASS_DIRECT_COLOR);
}

}  // namespace

bool SetWindowBackgroundPicture(const QWindow& window, const QImage& image) {
  TNativeWindow native;
  if (image.isNull() || !FindNativeWindow(window, native)) return false;
  const xcb_visualtype_t* visual = native.visual;
  // Pictures of 32 bits a pixel whose colours sit where QImage's RGB32 has
  // them; other visuals keep their plain colour.
  if ((native.depth != 24 && native.depth != 32) || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF) {
    return false;
  }
  QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  if (native.depth == 32) {
    // Opaque where the visual keeps an alpha.
    for (int y = 0; y < pixels.height(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(pixels.scanLine(y));
      for (int x = 0; x < pixels.width(); ++x) row[x] |= 0xFF000000u;
    }
  }
  xcb_connection_t* connection = native.connection;
  const xcb_pixmap_t pixmap = xcb_generate_id(connection);
  xcb_create_pixmap(connection, native.depth, pixmap, native.id, static_cast<uint16_t>(pixels.width()),
                    static_cast<uint16_t>(pixels.height()));
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  xcb_create_gc(connection, gc, pixmap, 0, nullptr);
  // In bands that fit a request.
  const uint32_t maxBytes = xcb_get_maximum_request_length(connection) * 4u - 64u;
  const uint32_t rowBytes = static_cast<uint32_t>(pixels.bytesPerLine());
  const int band = std::max(1, static_cast<int>(std::min<uint32_t>(maxBytes / rowBytes, 1u << 14)));
  for (int y = 0; y < pixels.height(); y += band) {
    const int rows = std::min(band, pixels.height() - y);
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(pixels.width()),
                  static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, native.depth,
                  rowBytes * static_cast<uint32_t>(rows), pixels.constScanLine(y));
  }
  xcb_free_gc(connection, gc);
  xcb_change_window_attributes(connection, native.id, XCB_CW_BACK_PIXMAP, &pixmap);
  // The window holds the picture now.
  xcb_free_pixmap(connection, pixmap);
  xcb_flush(connection);
  return true;
}

bool SetWindowBackground(const QWindow& window, const QColor& colour) {
  TNativeWindow native;
  if (!FindNativeWindow(window, native)) return false;
  xcb_connection_t* connection = native.connection;
  const xcb_window_t id = native.id;
  const xcb_visualtype_t* visual = native.visual;
  const uint8_t depth = native.depth;
  const QColor rgb = colour.toRgb();
  uint32_t pixel = Channel(visual->red_mask, rgb.red()) | Channel(visual->green_mask, rgb.green()) |
                   Channel(visual->blue_mask, rgb.blue());
  // A visual with more bits than its colours (32 bits over 24) keeps its
  // alpha there: opaque.
  const uint32_t colours = visual->red_mask | visual->green_mask | visual->blue_mask;
  const uint32_t all = depth >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << depth) - 1;
  pixel |= all & ~colours;
  xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &pixel);
  xcb_flush(connection);
  return true;
}

}  // namespace kestrune::platform
