// Members are the brand's: every handler scopes by the caller's brand, so a
// branch store serves the members the head store registered.
#include "http/permission_keys.h"
#include "modules/member/grade_form.h"
#include "modules/member/member_form.h"
#include "modules/member/member_grades.h"
#include "modules/member/member_list.h"

namespace tolvane::modules {

void register_member(http::Router& router, Services& services) {
  auto route = [&](const char* path, const char* key,
                   http::ApiResult (*handler)(Services&, http::RequestContext&)) {
    auto bound = [&services, handler](http::RequestContext& ctx) { return handler(services, ctx); };
    if (*key)
      router.post(path, http::Permission{key}, std::move(bound));
    else
      router.post(path, http::Access::kSignedIn, std::move(bound));
  };
  route("/api/store/member/list", http::kMemberList, member::member_list);
  route("/api/store/member/detail", http::kMemberList, member::member_detail);
  // Editing needs `member:detail`; registering a customer is also the
  // cashier's at the counter. The handler checks which one it is.
  route("/api/store/member/form", "", member::member_form);
  route("/api/store/member/destroy", http::kMemberDetail, member::member_destroy);
  route("/api/store/member/restore", http::kMemberDetail, member::member_restore);
  // Grades name the discount at the counter too, so any signed-in user reads them.
  route("/api/store/member/grade/list", "", member::grade_list);
  // Grades are managed from the member list, so its key guards the changes.
  route("/api/store/member/grade/detail", http::kMemberList, member::grade_detail);
  route("/api/store/member/grade/form", http::kMemberList, member::grade_form);
  route("/api/store/member/grade/destroy", http::kMemberList, member::grade_destroy);
}

}  // namespace tolvane::modules
