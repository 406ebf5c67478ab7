// Appointments against the real service: bookable times and places, the
// race for the last place, the life of a booking and the notice it sends.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "support/server_process.h"

namespace tolvane::testing {
namespace {

// The store's day `days_after` from today, on its clock (UTC+8).
std::string store_day(int days_after) {
  // Adds eight hours to the epoch time and reads the result with gmtime_r, so the fields give the
  // store's UTC+8 calendar whatever the test machine's zone. Each 86400 seconds moves one day; a
  // negative days_after gives a past day.
  std::time_t t = std::time(nullptr) + 8 * 3600 + days_after * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections: tm_mon 0 prints as 01.
  return fmt::format("{:04d}-{:02d}-{:02d}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Offers hourly times from 09:00 to 18:00, ten in all, with only 13:00 unticked; max_number caps
// the bookings per time. Counting 09, 10, 11, 12 and 13, the 13:00 slot sits at index 4, which the
// settings test reads back.
nlohmann::json hourly_settings(int max_number) {
  nlohmann::json slots = nlohmann::json::array();
  for (int h = 9; h <= 18; ++h) slots.push_back({{"value", fmt::format("{:02d}:00", h)}, {"allow", h != 13}});
  return {{"status", 1},    {"earliest", "09:00"},      {"latest", "18:00"}, {"interval", 60},
          {"slots", slots}, {"max_number", max_number}, {"before_time", 0}};
}

class AppointmentTest : public ::testing::Test {
 protected:
  // One server and one owner session serve the whole suite, so bookings and notices made by
  // earlier tests stay visible to later ones.
  static void SetUpTestSuite() {
    dir = new TempDir();
    server = new ServerProcess({.db = dir->path() / "store.db"});
    owner = sign_in(*server, kOwnerMobile, kDemoPassword);
    // Saves settings with two places per time before any test runs; a failure here aborts the
    // suite setup.
    ASSERT_EQ(server->post("/api/store/appointment/config/form", hourly_settings(2), owner).code, 0);
  }
  static void TearDownTestSuite() {
    delete server;
    delete dir;
  }

  static nlohmann::json booking(const std::string& day, const std::string& time,
                                const std::string& name = "王芳") {
    return {{"name", name},    {"mobile", "13912345678"},
            {"product_id", 0}, {"product_name", "洗剪吹"},
            {"staff_id", 0},   {"date", day},
            {"time", time},    {"datetime", day + " " + time},
            {"remark", "靠窗"}};
  }
  static Envelope book(const nlohmann::json& body) {
    return server->post("/api/store/appointment/form", body, owner);
  }
  // Expects success and returns 0 on refusal, so the caller continues without reading a missing id
  // from the reply data.
  static std::int64_t book_id(const nlohmann::json& body) {
    Envelope e = book(body);
    EXPECT_EQ(e.code, 0) << e.msg;
    return e.code == 0 ? e.data["id"].get<std::int64_t>() : 0;
  }
  static Envelope set_status(std::int64_t id, int status) {
    return server->post("/api/store/appointment/setStatus", {{"id", id}, {"status", status}}, owner);
  }

  // Created in SetUpTestSuite and deleted in TearDownTestSuite; server is deleted before dir, so
  // the process stops before its folder is removed.
  static inline TempDir* dir = nullptr;
  static inline ServerProcess* server = nullptr;
  static inline std::string owner;
};

TEST_F(AppointmentTest, TwoStaffRacingForTheLastPlacesGetNoMoreThanTheTimeTakes) {
  // Eight threads, each with its own client, book 10:00 at once. With two places, two should win
  // and the other six should get the slot-full message.
  const std::string day = store_day(3);
  constexpr int kRacers = 8;
  std::atomic<int> booked{0}, full{0};
  std::vector<std::thread> racers;
  for (int i = 0; i < kRacers; ++i)
    racers.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", server->port());
      auto answer = client.Post("/api/store/appointment/form", {{"Authorization", "Bearer " + owner}},
                                booking(day, "10:00", fmt::format("客{}", i)).dump(), "application/json");
      // A failed connection counts as neither booked nor full, so the totals below would fall
      // short.
      if (!answer) return;
      auto envelope = nlohmann::json::parse(answer->body);
      if (envelope["code"] == 0) ++booked;
      if (envelope["msg"] == "该时间段预约已满，请选择其他时间") ++full;
    });
  for (auto& t : racers) t.join();
  EXPECT_EQ(booked.load(), 2);
  EXPECT_EQ(full.load(), kRacers - 2);
  DbPeek db(dir->path() / "store.db");
  // Also counts rows in the table, so a booking that answered full but was still inserted would
  // show.
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM appointments WHERE day = ? AND slot = '10:00'", {day}), 2);
}

TEST_F(AppointmentTest, CancellingFreesThePlaceAndOnlyCancelledBookingsAreDeleted) {
  const std::string day = store_day(4);
  // 12:00 holds two places, so the third booking is refused.
  std::int64_t first = book_id(booking(day, "12:00"));
  std::int64_t second = book_id(booking(day, "12:00"));
  EXPECT_EQ(book(booking(day, "12:00")).msg, "该时间段预约已满，请选择其他时间");

  // Destroy is refused while the booking still has its first status.
  EXPECT_EQ(server->post("/api/store/appointment/destroy", {{"id", second}}, owner).msg,
            "只能删除已取消的预约");
  // Status 2 is accepted once and refused the second time. Status 5 is then accepted, after which
  // 3 is refused.
  ASSERT_EQ(set_status(first, 2).code, 0);
  EXPECT_EQ(set_status(first, 2).msg, "当前状态不能进行该操作");
  ASSERT_EQ(set_status(first, 5).code, 0);
  EXPECT_EQ(set_status(first, 3).msg, "当前状态不能进行该操作");
  // Succeeds only if the booking set to 5 no longer holds a place; otherwise the slot-full refusal
  // would come back.
  book_id(booking(day, "12:00"));  // the cancelled one's place

  // Destroy now succeeds, and detail for the same id answers 404.
  ASSERT_EQ(server->post("/api/store/appointment/destroy", {{"id", first}}, owner).code, 0);
  EXPECT_EQ(server->post("/api/store/appointment/detail", {{"id", first}}, owner).code, 404);
}

TEST_F(AppointmentTest, ANewBookingNotifiesTheStoreOnceWithALinkToIt) {
  // Reads the unread count first, because earlier tests in the suite have already made notices.
  std::int64_t before = server->get("/api/store/notification/unread", owner).data["count"];
  std::int64_t id = book_id(booking(store_day(1), "15:00", "李雷"));
  EXPECT_EQ(server->get("/api/store/notification/unread", owner).data["count"], before + 1);
  // Asks only for unread notices and takes the first as the newest.
  Envelope list = server->get("/api/store/notification/list?page=1&pageSize=5&only_unread=1", owner);
  ASSERT_EQ(list.code, 0);
  const nlohmann::json& newest = list.data["list"][0];
  EXPECT_EQ(newest["link"], fmt::format("/appointment?id={}", id));
  EXPECT_EQ(newest["type_name"], "预约");
  EXPECT_NE(newest["content"].get<std::string>().find("李雷"), std::string::npos);
  EXPECT_EQ(newest["is_read"], false);

  Envelope detail = server->post("/api/store/appointment/detail", {{"id", id}}, owner);
  ASSERT_EQ(detail.code, 0);
  // The booking is for store_day(1), so the relative label names the next day, and the stored
  // datetime gains seconds.
  EXPECT_EQ(detail.data["datetime_relative"], "明天");
  EXPECT_EQ(detail.data["datetime"], store_day(1) + " 15:00:00");
  EXPECT_EQ(detail.data["status_name"], "待确认");
  // A fresh booking's timeline has three steps, and only the first is done.
  ASSERT_EQ(detail.data["timeline"].size(), 3u);
  EXPECT_EQ(detail.data["timeline"][0]["done"], true);
  EXPECT_EQ(detail.data["timeline"][1]["done"], false);
}

TEST_F(AppointmentTest, RefusesWhatTheStoreDoesNotOffer) {
  const std::string day = store_day(5);
  struct Case {
    nlohmann::json body;
    const char* msg;
  };
  // no_mobile blanks the mobile; long_name has eleven characters, one more than the limit in the
  // message.
  nlohmann::json no_mobile = booking(day, "09:00");
  no_mobile["mobile"] = "";
  nlohmann::json long_name = booking(day, "09:00", "一二三四五六七八九十一");
  // 10:30 is off the hourly grid; 13:00 is on the grid but not allowed; store_day(-1) is in the
  // past; the last body uses a day that does not exist in its month.
  const Case cases[] = {
      {no_mobile, "请输入手机号码"},
      {long_name, "预约姓名不能超过10个字"},
      {booking(day, "10:30"), "该时间不可预约"},  // not a bookable time
      {booking(day, "13:00"), "该时间不可预约"},  // offered but not ticked
      {booking(store_day(-1), "09:00"), "预约时间已过，请选择之后的时间"},
      {booking("2026-02-30", "09:00"), "请选择预约日期"},
  };
  for (const Case& c : cases) EXPECT_EQ(book(c.body).msg, c.msg) << c.body.dump();
}

TEST_F(AppointmentTest, RescheduleCountsAgainstTheNewTimesPlaces) {
  const std::string day = store_day(6);
  // 16:00 holds one booking, and 17:00 is filled to its two places.
  std::int64_t moving = book_id(booking(day, "16:00"));
  book_id(booking(day, "17:00"));
  book_id(booking(day, "17:00"));
  auto set_time = [&](const std::string& datetime) {
    return server->post("/api/store/appointment/setTime", {{"id", moving}, {"datetime", datetime}}, owner);
  };
  // Moving into the full 17:00, onto a past day, or to an empty datetime is refused, each with its
  // own message.
  EXPECT_EQ(set_time(day + " 17:00:00").msg, "该时间段预约已满，请选择其他时间");
  EXPECT_EQ(set_time(store_day(-2) + " 10:00:00").msg, "预约时间已过，请选择之后的时间");
  EXPECT_EQ(set_time("").msg, "请选择新的到店时间");
  ASSERT_EQ(set_time(day + " 17:30:00").code, 0);
  Envelope detail = server->post("/api/store/appointment/detail", {{"id", moving}}, owner);
  EXPECT_EQ(detail.data["datetime"], day + " 17:30:00");
  // Two more 16:00 bookings both succeed, which with two places shows the moved booking no longer
  // counts there.
  book_id(booking(day, "16:00"));  // the place it left
  book_id(booking(day, "16:00"));
}

TEST_F(AppointmentTest, ListFiltersByWordsStatusAndDaysAndSinglesOutOne) {
  // The list takes part of a name in words, a status, a date pair read as from and to, and an id
  // to single out one booking.
  const std::string day = store_day(2);
  std::int64_t a = book_id(booking(day, "09:00", "赵敏"));
  std::int64_t b = book_id(booking(day, "11:00", "周芷若"));
  ASSERT_EQ(set_status(b, 2).code, 0);
  auto list = [&](nlohmann::json body) {
    body["page"] = 1;
    body["pageSize"] = 10;
    Envelope e = server->post("/api/store/appointment/list", body, owner);
    EXPECT_EQ(e.code, 0) << e.msg;
    return e.data;
  };
  // The name fragment matches only b, so the total of 1 relies on no other suite booking sharing
  // it.
  nlohmann::json by_name =
      list({{"words", "芷若"}, {"status", 0}, {"date", nlohmann::json::array()}, {"id", 0}});
  ASSERT_EQ(by_name["total"], 1);
  EXPECT_EQ(by_name["list"][0]["status_name"], "已确认");
  // Status 2 over the one-day range finds only b, since a kept its first status.
  nlohmann::json confirmed = list({{"words", ""}, {"status", 2}, {"date", {day, day}}, {"id", 0}});
  ASSERT_EQ(confirmed["total"], 1);
  EXPECT_EQ(confirmed["list"][0]["id"], b);
  // With id set to a, a is the first row; the total is not checked.
  nlohmann::json singled = list({{"words", ""}, {"status", 0}, {"date", nlohmann::json::array()}, {"id", a}});
  EXPECT_EQ(singled["list"][0]["id"], a);
  // A range a month out holds no bookings.
  EXPECT_EQ(
      list({{"words", ""}, {"status", 0}, {"date", {store_day(30), store_day(31)}}, {"id", 0}})["total"], 0);
}

TEST_F(AppointmentTest, AMembersListHoldsTheBookingsMadeWithTheirMobile) {
  const std::string day = store_day(3);
  // The member's mobile differs from booking()'s default 13912345678, so only bookings made with
  // 13955556666 belong to them.
  Envelope saved =
      server->post("/api/store/member/form", {{"name", "殷素素"}, {"mobile", "13955556666"}}, owner);
  ASSERT_EQ(saved.code, 0) << saved.msg;
  std::int64_t member = saved.data["id"];
  nlohmann::json theirs = booking(day, "10:00", "殷素素");
  theirs["mobile"] = "13955556666";
  std::int64_t mine = book_id(theirs);
  std::int64_t stranger = book_id(booking(day, "10:00", "路人"));
  auto of_member = [&] {
    return server
        ->post("/api/store/appointment/list", {{"member_id", member}, {"page", 1}, {"pageSize", 10}}, owner)
        .data;
  };
  nlohmann::json listed = of_member();
  ASSERT_EQ(listed["total"], 1);
  EXPECT_EQ(listed["list"][0]["id"], mine);
  // A booking edited to the member's mobile joins the list.
  nlohmann::json moved = booking(day, "10:00", "殷素素");
  // Posting the form with an existing id edits that booking instead of adding one, and the new
  // mobile moves it into the member's list.
  moved["id"] = stranger;
  moved["mobile"] = "13955556666";
  ASSERT_EQ(book(moved).code, 0);
  EXPECT_EQ(of_member()["total"], 2);
}

TEST_F(AppointmentTest, SettingsAreCheckedAndNeedTheirKey) {
  // A setting with all ten slots unticked is refused.
  nlohmann::json none_ticked = hourly_settings(1);
  for (auto& slot : none_ticked["slots"]) slot["allow"] = false;
  EXPECT_EQ(server->post("/api/store/appointment/config/form", none_ticked, owner).msg,
            "请选择可预约的时间段");
  // Latest 09:30 leaves thirty minutes after earliest, less than the 60-minute interval, so it is
  // refused.
  nlohmann::json short_span = hourly_settings(1);
  short_span["latest"] = "09:30";
  EXPECT_EQ(server->post("/api/store/appointment/config/form", short_span, owner).msg,
            "最早时间与最晚区间间隔不够预约时间");
  std::string cashier = sign_in(*server, kCashierMobile, kDemoPassword);
  // The cashier gets 403 on saving settings and on booking, yet can read the settings. These still
  // show two places, because both refused saves left them unchanged.
  EXPECT_EQ(server->post("/api/store/appointment/config/form", hourly_settings(1), cashier).code, 403);
  EXPECT_EQ(book(booking(store_day(1), "09:00")).code, 0);
  EXPECT_EQ(server->post("/api/store/appointment/form", booking(store_day(1), "10:00"), cashier).code, 403);
  Envelope settings = server->post("/api/store/appointment/config/detail", {}, cashier);
  ASSERT_EQ(settings.code, 0);
  EXPECT_EQ(settings.data["max_number"], 2);
  EXPECT_EQ(settings.data["slots"][4], (nlohmann::json{{"value", "13:00"}, {"allow", false}}));
}

}  // namespace
}  // namespace tolvane::testing
