// Uploaded pictures: checked by their bytes, kept per store, served back as
// the kind they proved to be and never as anything a browser would run.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include "support/server_process.h"
#include "upload_client.h"

namespace tolvane::testing {
namespace {

// Each sample starts with its format's signature bytes and is padded with 64 filler bytes; only
// the leading bytes have to match.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\x01');
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(64, '\x02');
const std::string kGif = "GIF89a" + std::string(64, '\x03');
// The explicit length 16 keeps the three NUL bytes inside the header.
const std::string kWebp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16) + std::string(64, '\x04');

class UploadTest : public ::testing::Test {
 protected:
  // Every test signs in first as the demo owner; this server keeps the default options, so the
  // demo data is present.
  void SetUp() override { token = sign_in(server, kOwnerMobile, kDemoPassword); }

  Envelope upload(const std::string& content, const std::string& filename, const std::string& type,
                  const std::string& as) const {
    // The token goes in as `as`, so an empty string sends no Authorization header at all.
    return post_file(server, "/api/store/upload", content, filename, as, type);
  }

  // Counts the regular files under uploads at any depth; with the error_code, a missing folder
  // gives the end iterator and a count of zero instead of throwing.
  std::size_t files_stored() const {
    std::error_code ec;
    std::size_t count = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(dir.path() / "uploads", ec);
         it != std::filesystem::recursive_directory_iterator(); ++it)
      count += it->is_regular_file() ? 1 : 0;
    return count;
  }

  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  std::string token;
};

TEST_F(UploadTest, PicturesAreStoredPerStoreAndServedAsTheirKind) {
  struct Case {
    std::string content, claimed_name, content_type, extension;
  };
  for (const Case& c : std::vector<Case>{{kPng, "a.png", "image/png", ".png"},
                                         {kJpeg, "photo.JPG", "image/jpeg", ".jpg"},
                                         {kGif, "x.gif", "image/gif", ".gif"},
                                         // The claimed name does not decide the kind.
                                         {kWebp, "picture.png", "image/webp", ".webp"}}) {
    SCOPED_TRACE(c.claimed_name);
    // The declared type is always application/octet-stream, so only the bytes can decide the kind
    // and the extension.
    Envelope stored = upload(c.content, c.claimed_name, "application/octet-stream", token);
    ASSERT_EQ(stored.code, 0) << stored.msg;
    std::string address = stored.data.get<std::string>();
    EXPECT_TRUE(address.starts_with("/uploads/1/")) << address;
    EXPECT_TRUE(address.ends_with(c.extension)) << address;
    // substr(9) drops the leading "/uploads/", so "/uploads/1/x.png" is looked up as "1/x.png"
    // inside the uploads folder.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "uploads" / address.substr(9)));
    // Served without a token: pictures show in plain <img> elements.
    auto served = server.http().Get(address.c_str());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->body, c.content);
    EXPECT_EQ(served->get_header_value("Content-Type"), c.content_type);
    EXPECT_EQ(served->get_header_value("X-Content-Type-Options"), "nosniff");
  }
  // Two identical uploads must get different addresses, so the stored name follows neither the
  // content nor the claimed name.
  Envelope first = upload(kPng, "a.png", "image/png", token);
  Envelope second = upload(kPng, "a.png", "image/png", token);
  EXPECT_NE(first.data, second.data);
}

TEST_F(UploadTest, RefusesWhatIsNotAPicture) {
  std::size_t before = files_stored();
  struct Case {
    std::string name, content, filename;
    int code;
    std::string msg;
  };
  // kPng is 72 bytes, so 10 MiB of filler puts the file 72 bytes over the file limit, while 12 MiB
  // is also refused with the request-size message instead.
  for (const Case& c : std::vector<Case>{
           {"html named png", "<html><script>alert(1)</script></html>", "evil.png", 400,
            "只支持上传 PNG、JPEG、GIF、WEBP 图片"},
           {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "a.svg", 400,
            "只支持上传 PNG、JPEG、GIF、WEBP 图片"},
           {"program",
            "\x7f"
            "ELF\x02\x01\x01",
            "a.png", 400, "只支持上传 PNG、JPEG、GIF、WEBP 图片"},
           {"empty", "", "a.png", 400, "上传的文件是空的"},
           {"over 10 MB", kPng + std::string(10 * 1024 * 1024, 'x'), "big.png", 413, "文件大小不能超过 10MB"},
           {"far over the request limit", kPng + std::string(12 * 1024 * 1024, 'x'), "huge.png", 413,
            "请求内容过大"},
       }) {
    SCOPED_TRACE(c.name);
    Envelope refused = upload(c.content, c.filename, "image/png", token);
    EXPECT_EQ(refused.code, c.code);
    EXPECT_EQ(refused.msg, c.msg);
  }
  // The same valid picture without a token is refused with 401.
  EXPECT_EQ(upload(kPng, "a.png", "image/png", "").code, 401);
  // A request without the `file` field gets its own message.
  Envelope no_file = server.post("/api/store/upload", {}, token);
  EXPECT_EQ(no_file.msg, "请选择要上传的文件");
  // No refused case may leave a file behind in the uploads folder.
  EXPECT_EQ(files_stored(), before) << "a refused upload left a file";
}

TEST_F(UploadTest, OnlyGeneratedNamesAreServed) {
  Envelope stored = upload(kPng, "a.png", "image/png", token);
  std::string address = stored.data.get<std::string>();
  // A file planted in the folder under another name is not reachable.
  std::filesystem::path folder = dir.path() / "uploads" / "1";
  {
    std::ofstream planted(folder / "note.html");
    planted << "<script>alert(1)</script>";
  }
  for (const std::string& path :
       {std::string("/uploads/1/note.html"), std::string("/uploads/1/../../store.db"),
        std::string("/uploads/1/%2e%2e/%2e%2e/store.db"), address.substr(0, address.size() - 4) + ".gif",
        std::string("/uploads/1/00000000000000000000000000000000.png")}) {
    SCOPED_TRACE(path);
    auto served = server.http().Get(path.c_str());
    ASSERT_TRUE(served);
    EXPECT_NE(served->status, 200);
    EXPECT_EQ(served->body.find("script"), std::string::npos);
    EXPECT_EQ(served->body.find("SQLite"), std::string::npos);
  }
}

}  // namespace
}  // namespace tolvane::testing

namespace tolvane::testing {
namespace {

// The quota is 1 MB; each picture is 72 + 409600 = 409672 bytes, so two fit (819344 bytes) and a
// third would make 1229016 bytes, above the 1048576 of 1 MiB.
TEST(UploadQuotaTest, AStoreCannotFillTheDiskBeyondItsQuota) {
  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db", .env = {{"TOLVANE_UPLOAD_QUOTA_MB", "1"}}}};
  std::string token = sign_in(server, kOwnerMobile, kDemoPassword);
  const std::string picture = kPng + std::string(400 * 1024, '\x05');
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(post_file(server, "/api/store/upload", picture, "a.png", token).code, 0);
  Envelope refused = post_file(server, "/api/store/upload", picture, "a.png", token);
  EXPECT_EQ(refused.code, 400);
  EXPECT_EQ(refused.msg, "门店图片空间已满（上限 1 MB）");
}

}  // namespace
}  // namespace tolvane::testing
