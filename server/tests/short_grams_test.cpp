// The one- and two-character pieces that short searches read follow every
// change of the members and orders they are cut from: inserts, edits, a soft
// delete and its undoing, a hard delete, letters in either case. An order
// keeps only its customer name's pieces.
#include <gtest/gtest.h>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

class ShortGramsTest : public ::testing::Test {
 protected:
  // Pieces the table holds that the rows do not give, and the reverse.
  std::int64_t differences() const {
    const std::string kept = "SELECT field, owner_id, gram, row_id FROM short_grams";
    const std::string cut =
        "SELECT field, owner_id, gram, row_id FROM (SELECT * FROM member_short_grams UNION "
        "SELECT * FROM order_short_grams) AS cut";
    return db.integer("SELECT COUNT(*) FROM (" + kept + " EXCEPT " + cut + ") AS extra") +
           db.integer("SELECT COUNT(*) FROM (" + cut + " EXCEPT " + kept + ") AS missing");
  }

  TempDir dir;
  ServerProcess server{{.db = dir.path() / "store.db"}};
  DbPeek db{dir.path() / "store.db"};
};

TEST_F(ShortGramsTest, PiecesFollowEveryChangeOfTheirRows) {
  ASSERT_GT(db.integer("SELECT COUNT(*) FROM short_grams"), 0);  // the demo members, cut on the way in
  EXPECT_EQ(differences(), 0);
  const std::string member = "SELECT id FROM members WHERE mobile = '15900001111'";
  db.exec(
      "INSERT INTO members (brand_id, store_id, name, mobile, mobile_rev, number, created_at, updated_at) "
      "SELECT brand_id, id, 'Ann 安安', '15900001111', '', 'AB12', 1, 1 FROM stores ORDER BY id LIMIT 1");
  db.exec(
      "INSERT INTO orders (store_id, type, order_number, member_name, member_mobile, total_original_price, "
      "pay_amount, created_at) SELECT id, 1, 'NO-77', '王芳', '13900002222', 0, 0, 1 FROM stores LIMIT 1");
  EXPECT_EQ(differences(), 0);
  // "ann 安安" gives a, n, ' ', 安, an, nn, 'n ', ' 安', 安安; "ab12" gives a, b, 1, 2, ab, b1, 12.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM short_grams WHERE field = 1 AND row_id = (" + member + ")"), 15);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM short_grams WHERE gram = 'an' AND field = 1"), 1);
  // An order keeps the pieces of its customer's name only: 王, 芳, 王芳.
  const std::string order = "SELECT id FROM orders WHERE order_number = 'NO-77'";
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM short_grams WHERE field >= 3 AND row_id = (" + order + ")"), 3);

  const char* changes[] = {
      "UPDATE members SET name = 'BOB', number = '' WHERE mobile = '15900001111'",
      "UPDATE members SET updated_at = 5 WHERE mobile = '15900001111'",
      "UPDATE members SET deleted_at = 9 WHERE mobile = '15900001111'",
      "UPDATE members SET deleted_at = NULL, mobile = '15900001111' WHERE mobile = '15900001111'",
      "UPDATE orders SET member_name = '', member_mobile = '' WHERE order_number = 'NO-77'",
      "UPDATE orders SET member_name = '李四' WHERE order_number = 'NO-77'",
      "UPDATE orders SET refund = 1 WHERE order_number = 'NO-77'",
      "UPDATE orders SET deleted_at = 3 WHERE order_number = 'NO-77'",
      "UPDATE orders SET deleted_at = NULL WHERE order_number = 'NO-77'",
  };
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    db.exec(change);
    EXPECT_EQ(differences(), 0);
  }
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM short_grams WHERE gram = 'bo' AND field = 2"), 1);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM short_grams WHERE gram = 'an' AND field = 1"), 0);

  db.exec("DELETE FROM members WHERE mobile = '15900001111'");
  db.exec("DELETE FROM orders WHERE order_number = 'NO-77'");
  EXPECT_EQ(differences(), 0);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM short_grams WHERE gram IN ('bo', '李四')"), 0);
}

}  // namespace
}  // namespace tolvane::testing
