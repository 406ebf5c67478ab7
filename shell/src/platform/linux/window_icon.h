#pragma once
#include <gtk/gtk.h>

#include <cstddef>
#include <span>

namespace tolvane::linux_host {

// One size of the program's icon, a PNG file compiled into the executable.
struct IconImage {
  int size;
  const unsigned char* data;
  std::size_t length;
};

// Every size of the icon, smallest first (generated from packaging/icons).
extern const std::span<const IconImage> tolvane_window_icons;

// Gives `window` the program's icon at every size. A size that does not
// decode is left out; the window keeps the sizes that do.
void set_window_icon(GtkWindow* window);

}  // namespace tolvane::linux_host
