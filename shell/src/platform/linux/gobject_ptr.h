#pragma once
#include <glib-object.h>

#include <memory>

namespace tolvane::linux_host {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// Owns one reference of a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Shared ownership of one reference, for callbacks that must be copyable.
template <typename T>
std::shared_ptr<T> share_ref(T* object) {
  return std::shared_ptr<T>(static_cast<T*>(g_object_ref(object)), GObjectUnref{});
}

}  // namespace tolvane::linux_host
