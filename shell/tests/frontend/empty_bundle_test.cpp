#include <gtest/gtest.h>

#include "frontend/bundle_selection.h"
#include "frontend/request_handler.h"

namespace tolvane {
namespace {

// Linked against a bundle embedded from a folder that does not exist, as a
// shell built before the UI would be.
TEST(EmptyEmbeddedBundle, BuildsAnEmptyStoreWithVersionZero) {
  EXPECT_EQ(embedded_bundle().size(), 0u);
  EXPECT_EQ(read_builtin_version(embedded_bundle()), "0");
  const FrontendState state("0", "/unused", embedded_bundle(), std::nullopt);
  ::testing::internal::CaptureStdout();
  const auto response = handle_request(state, "/");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body_view(), "内置资源中找不到 index.html");
}

}  // namespace
}  // namespace tolvane
