// The member profile's own calls: service notes, the QR picture, the avatar
// and one member's orders.
#include "card_sale_fixture.h"
#include "upload_client.h"

namespace tolvane::testing {
namespace {

// Builds on the card-sale fixture for its member, token and helpers.
class MemberProfileTest : public CardSaleFixture {
 protected:
  // Posts a note body as the owner unless another token is given. A body with an id edits that
  // note.
  Envelope note(const nlohmann::json& body, const std::string& as = {}) const {
    return server.post("/api/store/member/note/form", body, as.empty() ? token : as);
  }
  // Gets the first page, up to ten notes, of the member who.
  nlohmann::json notes(std::int64_t who) const {
    return server
        .post("/api/store/member/note/list", {{"member_id", who}, {"page", 1}, {"pageSize", 10}}, token)
        .data;
  }
};

TEST_F(MemberProfileTest, NotesAreWrittenEditedListedNewestFirstAndDeleted) {
  // The contents carry a space at each end, which the listing shows trimmed.
  Envelope first =
      note({{"member_id", member}, {"contents", " 剪发后建议护理 "}, {"images", {"/uploads/1/a.png"}}});
  ASSERT_EQ(first.code, 0) << first.msg;
  ASSERT_EQ(note({{"member_id", member}, {"contents", "第二次"}}).code, 0);
  nlohmann::json list = notes(member);
  ASSERT_EQ(list["total"], 2);
  // Newest first, so the second note leads.
  EXPECT_EQ(list["list"][0]["contents"], "第二次");
  EXPECT_EQ(list["list"][1]["contents"], "剪发后建议护理");
  EXPECT_EQ(list["list"][1]["images"], nlohmann::json({"/uploads/1/a.png"}));
  // The service fills in the operator from the signed-in user.
  EXPECT_FALSE(list["list"][1]["operator"]["name"].get<std::string>().empty());

  std::int64_t id = first.data["id"];
  // The edit sends an empty images array.
  ASSERT_EQ(
      note({{"id", id}, {"member_id", member}, {"contents", "改过"}, {"images", nlohmann::json::array()}})
          .code,
      0);
  // The edited note keeps its place, so the order follows creation, not the last edit.
  EXPECT_EQ(notes(member)["list"][1]["contents"], "改过");
  ASSERT_EQ(server.post("/api/store/member/note/destroy", {{"id", id}}, token).code, 0);
  list = notes(member);
  EXPECT_EQ(list["total"], 1);
  // A deleted note cannot be deleted twice.
  EXPECT_EQ(server.post("/api/store/member/note/destroy", {{"id", id}}, token).code, 404);
}

TEST_F(MemberProfileTest, NotesRefuseWhatTheFormWouldNot) {
  struct Case {
    nlohmann::json body;
    int code;
  };
  std::string long_text;
  // Builds a contents text of 181 characters.
  for (int i = 0; i < 181; ++i) long_text += "字";
  nlohmann::json ten_images = nlohmann::json::array();
  for (int i = 0; i < 10; ++i) ten_images.push_back("/uploads/1/a.png");
  const std::int64_t stranger = 999999;
  // Each body is refused: blank contents, the long text, ten images, a control character in an
  // image path, images that are not an array, an unknown member, and an unknown note id.
  for (const Case& c : std::vector<Case>{
           {{{"member_id", member}, {"contents", "  "}}, 400},
           {{{"member_id", member}, {"contents", long_text}}, 400},
           {{{"member_id", member}, {"contents", "x"}, {"images", ten_images}}, 400},
           {{{"member_id", member}, {"contents", "x"}, {"images", {"a\u0001b"}}}, 400},
           {{{"member_id", member}, {"contents", "x"}, {"images", "nope"}}, 400},
           {{{"member_id", stranger}, {"contents", "x"}}, 404},
           {{{"member_id", member}, {"id", 999999}, {"contents", "x"}}, 404},
       }) {
    EXPECT_EQ(note(c.body).code, c.code) << c.body.dump();
  }
  // None of the refused bodies left a note.
  EXPECT_EQ(notes(member)["total"], 0);
}

TEST_F(MemberProfileTest, QrcodeAndAvatarBelongToTheBrandsMember) {
  // The QR call returns the path of a picture, which is fetched here without the bearer token.
  Envelope code = server.post("/api/store/member/qrcode", {{"id", member}}, token);
  ASSERT_EQ(code.code, 0) << code.msg;
  auto picture = server.http().Get(code.data.get<std::string>());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");

  // Builds the eight-byte PNG signature followed by filler bytes.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\x01');
  // The member id travels as an extra multipart field next to the file.
  Envelope avatar = post_file(server, "/api/store/member/avatar", png, "me.png", token, "image/png",
                              {{"id", std::to_string(member), "", ""}});
  ASSERT_EQ(avatar.code, 0) << avatar.msg;
  // The avatar column holds the path the upload returned.
  EXPECT_EQ(db.text("SELECT avatar FROM members WHERE id = ?", {std::to_string(member)}),
            avatar.data.get<std::string>());
  const std::int64_t stranger = 999999;
  EXPECT_EQ(post_file(server, "/api/store/member/avatar", png, "me.png", token, "image/png",
                      {{"id", std::to_string(stranger), "", ""}})
                .code,
            404);
  // Without the id field the upload is refused with 400.
  EXPECT_EQ(post_file(server, "/api/store/member/avatar", png, "me.png", token, "image/png").code, 400);
}

TEST_F(MemberProfileTest, OrderListNarrowsToOneMember) {
  // A ten-use card sold to the fixture's member gives that member exactly one order.
  std::int64_t card = make_card({{"type", 1},
                                 {"name", "十次卡"},
                                 {"products", {uses(service, 10)}},
                                 {"price", "100"},
                                 {"valid_type", 1},
                                 {"valid_days", 0}});
  ASSERT_EQ(sell(card_sale(card, "100")).code, 0);
  // Adds a second member of the same brand, with no orders.
  std::int64_t other = add_member(brand_id, "13900000079", 0, 0);
  // Takes the total of the first page filtered by one member_id.
  auto count = [&](std::int64_t who) {
    return server.post("/api/store/order/list", {{"page", 1}, {"pageSize", 10}, {"member_id", who}}, token)
        .data["total"];
  };
  EXPECT_EQ(count(member), 1);
  EXPECT_EQ(count(other), 0);
}

}  // namespace
}  // namespace tolvane::testing
