/*
 * Writes the demo brand's member grades, members and opening balances, then the head store's
 * categories, units and a fixed list of products, all through the caller's transaction handle.
 * seed_demo_catalog calls seed_members first, then keeps the category ids in insertion order so
 * each product's category index can be turned into an id. demo_picture draws one tile per product,
 * saves it as a file and returns the URL path that goes into the product's images. A failing step
 * returns its error at once for the caller's transaction to roll back; picture files already
 * written are not part of that transaction and stay on disk.
 */
#include "demo/demo_catalog.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/png.h"
#include "modules/member/member_grades.h"
#include "modules/member/member_ledger.h"
#include "modules/member/member_store.h"
#include "modules/product/product_store.h"

namespace tolvane::demo {

namespace {

// One row of kProducts: type picks the unit name, category is a position in the categories vector,
// and r, g, b fill the picture tile.
struct DemoProduct {
  const char* name;
  int type;
  int category;  // index into the categories, -1 none
  std::int64_t price_fen;
  std::int64_t stock;
  std::uint8_t r, g, b;
};

// A plain 96 × 96 tile with a lighter frame, stored like an upload so the
// picture is served the same way.
std::expected<std::string, std::string> demo_picture(const core::Settings& settings, std::int64_t store_id,
                                                     const DemoProduct& product) {
  core::RgbImage image(96, 96, product.r, product.g, product.b);
  for (int i = 0; i < 96; ++i)
    for (int w = 0; w < 6; ++w) {
      image.set(i, w, 255, 255, 255);
      image.set(i, 95 - w, 255, 255, 255);
      image.set(w, i, 255, 255, 255);
      image.set(95 - w, i, 255, 255, 255);
    }
  // 16 random bytes become a 32-character hex name, so a repeated seed or two products do not
  // write over each other's file.
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  std::string name;
  for (unsigned char b : bytes) name += fmt::format("{:02x}", b);
  name += ".png";
  std::filesystem::path folder = std::filesystem::path(settings.upload_dir) / std::to_string(store_id);
  // create_directories reports into ec instead of throwing; ec is checked together with the write
  // below.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::ofstream out(folder / name, std::ios::binary);
  std::string png = core::encode_png(image);
  // If the folder could not be made, the stream failed to open and the write returns false, so
  // both failures end in this one message.
  if (ec || !out.write(png.data(), static_cast<std::streamsize>(png.size())))
    return std::unexpected("cannot write demo picture in " + folder.string());
  // The path mirrors the folder layout: store 7 gives "/uploads/7/<hex>.png".
  return fmt::format("/uploads/{}/{}", store_id, name);
}

std::expected<void, std::string> seed_members(db::Database& tx, std::int64_t brand_id,
                                              std::int64_t store_id) {
  // Grades are inserted before the members, which take their ids.
  auto grades = member::insert_grades(
      tx, brand_id, {{"普通会员", 100}, {"银卡会员", 95}, {"金卡会员", 90}, {"钻石会员", 85}});
  if (!grades) return std::unexpected(grades.error());
  static constexpr const char* kSurnames[] = {"王", "李", "张", "刘", "陈", "杨",
                                              "赵", "黄", "周", "吴", "徐", "孙"};
  static constexpr const char* kGiven[] = {"伟", "芳", "娜", "敏", "静", "磊", "洋", "婷"};
  std::int64_t day = 24LL * 3600 * 1000;
  std::int64_t now = core::now_ms();
  // Member i is dated now minus (36 − i) days, so i = 0 is 36 days old and i = 35 one day old, and
  // older members get lower ids.
  for (int i = 0; i < 36; ++i) {
    member::MemberFields f;
    f.name = std::string(kSurnames[i % 12]) + kGiven[(i * 5) % 8];
    // For i = 1, 10000 + 7919 = 17919 gives "13700017919"; at i = 35 it is 287165, still eight
    // digits.
    f.mobile = fmt::format("137{:08d}", 10000 + i * 7919);
    // i % 3 == 2 gives "0", otherwise even i gives "1" and odd i "2": i = 2 → "0", i = 4 → "1", i
    // = 1 → "2".
    f.gender = i % 3 == 2 ? "0" : (i % 2 == 0 ? "1" : "2");
    if (i % 4 == 0) f.number = fmt::format("VIP{:04d}", i + 1);
    // Skipped when i % 3 == 1; taking the day as i % 27 + 1 keeps it at 27 or below, which is
    // valid in every month.
    if (i % 3 != 1) f.birthday = fmt::format("{}-{:02d}-{:02d}", 1970 + i, i % 12 + 1, i % 27 + 1);
    // Every fifth member gets no grade; the others cycle through the grades by i.
    if (i % 5 != 4) f.grade_id = (*grades)[static_cast<std::size_t>(i) % grades->size()];
    auto id = member::insert_member(tx, brand_id, store_id, f, now - (36 - i) * day);
    if (!id) return std::unexpected(id.error());
    // i = 0, 3, …, 33 gives 12 members, topped up by (i + 1) × 5000, from 5000 up to 170000.
    if (i % 3 == 0) {
      auto topped = member::move_balance(tx, *id, {"manual_add", std::int64_t{i + 1} * 5000, "演示数据"},
                                         {.store_id = store_id, .at_ms = now});
      if (!topped) return std::unexpected(topped.error().text);
    }
  }
  return {};
}

}  // namespace

std::expected<void, std::string> seed_demo_catalog(db::Database& tx, std::int64_t brand_id,
                                                   std::int64_t store_id, const core::Settings& settings) {
  if (auto members = seed_members(tx, brand_id, store_id); !members) return members;
  std::vector<std::int64_t> categories;
  for (auto [name, sort] : {std::pair{"洗护用品", 1}, {"美发服务", 2}, {"护理疗程", 3}}) {
    auto id = product::insert_category(tx, store_id, name, sort);
    if (!id) return std::unexpected(id.error());
    categories.push_back(*id);
  }
  for (const char* unit : {"件", "瓶", "次", "盒"})
    if (auto id = product::insert_unit(tx, store_id, unit); !id) return std::unexpected(id.error());
  static constexpr DemoProduct kProducts[] = {
      {"洗发水", 1, 0, 6800, 40, 66, 133, 244},  {"护发素", 1, 0, 5800, 25, 103, 194, 58},
      {"发膜", 1, 0, 12800, 12, 230, 162, 60},   {"洗剪吹", 2, 1, 3800, 0, 245, 108, 108},
      {"染发", 2, 1, 19800, 0, 144, 147, 153},   {"烫发", 2, 1, 29800, 0, 121, 85, 72},
      {"头皮护理", 2, 2, 16800, 0, 0, 150, 136}, {"洗车", 2, -1, 3000, 0, 33, 150, 243},
      {"打蜡", 2, -1, 8000, 0, 255, 193, 7},     {"毛巾", 1, -1, 1500, 100, 156, 39, 176},
  };
  for (const DemoProduct& p : kProducts) {
    auto picture = demo_picture(settings, store_id, p);
    if (!picture) return std::unexpected(picture.error());
    product::ProductRecord record;
    record.type = p.type;
    record.name = p.name;
    record.price = p.price_fen;
    // Integer division truncates: 6800 gives 6120, and 1500 gives 1350.
    record.member_price = p.price_fen * 9 / 10;
    record.stock = p.stock;
    record.unit = p.type == 1 ? "件" : "次";
    record.online = 1;
    record.images = nlohmann::json::array({*picture});
    // A category of -1 leaves category_id unset.
    if (p.category >= 0) record.category_id = categories[static_cast<std::size_t>(p.category)];
    if (auto id =
            product::save_product(tx, {.store_id = store_id, .at_ms = core::now_ms()}, std::nullopt, record);
        !id)
      return std::unexpected(id.error().text);
  }
  return {};
}

}  // namespace tolvane::demo
