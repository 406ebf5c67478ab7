#include "core/system_library.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include "core/log.h"

namespace tolvane {

SystemLibrary::SystemLibrary(const char* file_name) : file_name_(file_name) {
  // Never closed: the tables filled from it live as long as the process.
  handle_ = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = fmt::format("无法加载系统组件 {}：{}", file_name, why != nullptr ? why : "未知原因");
    log_line(error_);
  }
}

void* SystemLibrary::find(const char* symbol) {
  if (handle_ == nullptr) return nullptr;
  void* address = dlsym(handle_, symbol);
  if (address == nullptr && error_.empty()) {
    error_ = fmt::format("系统组件 {} 缺少函数 {}，请安装较新的版本", file_name_, symbol);
    log_line(error_);
  }
  return address;
}

}  // namespace tolvane
