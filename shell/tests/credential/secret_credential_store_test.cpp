/*
 * Tests the system credential store over libsecret: storing, reading, replacing and clearing; the
 * remembered_password command on top of it; and two failing setups in which each operation must
 * fail with its own error prefix. product_items lets the tests check the item count the service
 * itself reports, not only what the store returns.
 */
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "core/product.h"
#include "credential/credential_command.h"
#include "credential/system_credential_store.h"
#include "store_outcome.h"

// Runs against a real Secret Service (see with-secret-service), except the
// Unavailable case, which is run with no session bus at all.
namespace tolvane {
namespace {

// Items of this product in any schema, counted straight from the service so a
// left-over entry cannot hide behind the store's own lookups.
int product_items() {
  // The table borrows its key and value strings, so application must outlive the search. The
  // unique_ptr unrefs the table on every return path.
  std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> attributes(
      g_hash_table_new(g_str_hash, g_str_equal), &g_hash_table_unref);
  const std::string application(product::identifier);
  g_hash_table_insert(attributes.get(), const_cast<char*>("application"),
                      const_cast<char*>(application.c_str()));
  GError* error = nullptr;
  // SECRET_SEARCH_ALL returns every match rather than only the first, so a duplicate entry would
  // push the count above one.
  GList* items = secret_password_searchv_sync(nullptr, attributes.get(), SECRET_SEARCH_ALL, nullptr, &error);
  if (error != nullptr) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    // -1 never equals an expected count, so a service error also fails the calling check.
    return -1;
  }
  const int count = static_cast<int>(g_list_length(items));
  // The returned list owns its items, and each one is unreffed along with the list.
  g_list_free_full(items, g_object_unref);
  return count;
}

TEST(SecretCredentialStore, StoresReadsReplacesAndClears) {
  const auto store = make_system_credential_store();
  ASSERT_EQ(outcome(store->clear()), "ok");
  EXPECT_EQ(outcome(store->read("13800000001")), "none");

  const std::string password = "密码 with spaces \"and\" quotes";
  ASSERT_EQ(outcome(store->store("13800000001", password)), "ok");
  EXPECT_EQ(outcome(store->read("13800000001")), "password " + password);
  EXPECT_EQ(outcome(store->read("13800000002")), "none");
  EXPECT_EQ(product_items(), 1);

  // The same number again overwrites; a new number replaces the old entry.
  ASSERT_EQ(outcome(store->store("13800000001", "second")), "ok");
  EXPECT_EQ(outcome(store->read("13800000001")), "password second");
  ASSERT_EQ(outcome(store->store("13800000002", "third")), "ok");
  EXPECT_EQ(outcome(store->read("13800000002")), "password third");
  EXPECT_EQ(outcome(store->read("13800000001")), "none");
  // Still one item after two different numbers, because storing a new number replaces the entry
  // rather than adding one.
  EXPECT_EQ(product_items(), 1);

  ASSERT_EQ(outcome(store->clear()), "ok");
  EXPECT_EQ(outcome(store->read("13800000002")), "none");
  EXPECT_EQ(product_items(), 0);
  EXPECT_EQ(outcome(store->clear()), "ok");
}

TEST(SecretCredentialStore, TheCommandRoundTripsThroughTheService) {
  const auto store = make_system_credential_store();
  EXPECT_EQ(remembered_password(*store, R"({"action":"set","mobile":"13900000000","password":"p@ss"})"),
            CommandResult("null"));
  EXPECT_EQ(remembered_password(*store, R"({"action":"get","mobile":"13900000000"})"),
            CommandResult(R"({"password":"p@ss"})"));
  EXPECT_EQ(remembered_password(*store, R"({"action":"clear","mobile":"13900000000"})"),
            CommandResult("null"));
  EXPECT_EQ(remembered_password(*store, R"({"action":"get","mobile":"13900000000"})"),
            CommandResult(R"({"password":null})"));
}

TEST(SecretCredentialStoreUnavailable, FailuresCarryTheSystemText) {
  const auto store = make_system_credential_store();
  // With no session bus, every operation fails. The error must carry text beyond the fixed prefix,
  // and that extra text comes from the system.
  const auto read = store->read("1");
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().starts_with("读取记住的密码失败："));
  EXPECT_GT(read.error().size(), std::string_view("读取记住的密码失败：").size());
  const auto stored = store->store("1", "pw");
  ASSERT_FALSE(stored);
  EXPECT_TRUE(stored.error().starts_with("保存记住的密码失败：")) << stored.error();
  const auto cleared = store->clear();
  ASSERT_FALSE(cleared);
  EXPECT_TRUE(cleared.error().starts_with("清除记住的密码失败：")) << cleared.error();
}

TEST(SecretCredentialStoreNoUsableKeyring, StoringFailsAtOnceInsteadOfPrompting) {
  const auto store = make_system_credential_store();
  const auto stored = remembered_password(*store, R"({"action":"set","mobile":"1","password":"pw"})");
  ASSERT_FALSE(stored);
  // Storing must fail at once and leave nothing behind in the service.
  EXPECT_TRUE(stored.error().starts_with("保存记住的密码失败：系统")) << stored.error();
  EXPECT_EQ(product_items(), 0);
}

}  // namespace
}  // namespace tolvane
