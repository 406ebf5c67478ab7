/*
 * Gives a GTK window the program's icon. Each PNG image compiled into the executable is decoded
 * into a pixbuf, and the pixbufs that decode are handed to the window as one list.
 */
#include "platform/linux/window_icon.h"

#include <cstdio>

#include "platform/linux/gobject_ptr.h"

namespace tolvane::linux_host {

namespace {

GdkPixbuf* decode(const IconImage& image) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return nullptr;
  GError* error = nullptr;
  // Closing finishes the decode and reports a truncated image. When the write fails, the && skips
  // the close.
  const bool ok = gdk_pixbuf_loader_write(loader.get(), image.data, image.length, &error) &&
                  gdk_pixbuf_loader_close(loader.get(), &error);
  if (!ok) {
    std::fprintf(stderr, "[frontend] window icon %d px not loaded: %s\n", image.size,
                 error != nullptr ? error->message : "?");
    if (error != nullptr) g_error_free(error);
    return nullptr;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // The loader owns its pixbuf and is released on return, so an extra reference keeps the image
  // alive inside the list.
  return pixbuf != nullptr ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr;
}

}  // namespace

void set_window_icon(GtkWindow* window) {
  GList* icons = nullptr;
  for (const IconImage& image : tolvane_window_icons) {
    if (GdkPixbuf* pixbuf = decode(image)) icons = g_list_append(icons, pixbuf);
  }
  gtk_window_set_icon_list(window, icons);
  // The window keeps its own references, so the list and the references taken in decode are
  // dropped here.
  g_list_free_full(icons, g_object_unref);
}

}  // namespace tolvane::linux_host
