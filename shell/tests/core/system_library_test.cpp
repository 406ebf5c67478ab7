/*
 * Checks that load_api fills a function table from a shared library, and that a missing library or
 * a missing symbol comes back as error text. The MATH_API list is expanded twice: with
 * TOLVANE_API_FIELD for the struct's members and with TOLVANE_API_BIND inside the binder lambda.
 * libm.so.6 and its cos serve as the library and symbol that must exist.
 */
#include "core/system_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tolvane {
namespace {

#define MATH_API(X) X(cosine, cos)
struct MathApi {
  MATH_API(TOLVANE_API_FIELD)
};

std::expected<MathApi, std::string> load_math(const char* file_name) {
  return load_api<MathApi>(file_name,
                           [](SystemLibrary& library, MathApi& api) { MATH_API(TOLVANE_API_BIND) });
}

TEST(SystemLibrary, FillsTheTableFromTheLibrary) {
  const auto api = load_math("libm.so.6");
  ASSERT_TRUE(api) << api.error();
  EXPECT_EQ(api->cosine(0.0), 1.0);
}

TEST(SystemLibrary, AMissingLibraryOrFunctionIsAClearFailure) {
  {
    const auto api = load_math("libtolvane-absent.so.1");
    ASSERT_FALSE(api);
    EXPECT_TRUE(api.error().starts_with("无法加载系统组件 libtolvane-absent.so.1：")) << api.error();
  }
  {
    SystemLibrary library("libm.so.6");
    double (*missing)(double) = nullptr;
    // Binding an absent symbol marks the library failed, with a message naming both the library
    // and the function, and leaves the pointer at nullptr.
    library.bind(missing, "tolvane_no_such_function");
    EXPECT_FALSE(library.ok());
    EXPECT_EQ(library.error(), "系统组件 libm.so.6 缺少函数 tolvane_no_such_function，请安装较新的版本");
    EXPECT_EQ(missing, nullptr);
  }
}

}  // namespace
}  // namespace tolvane
