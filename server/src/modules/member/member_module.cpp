// Members are the brand's: every handler scopes by the caller's brand, so a
// branch store serves the members the head store registered.
#include "modules/member/member_form.h"
#include "modules/member/member_grades.h"
#include "modules/member/member_list.h"

namespace tolvane::modules {

void register_member(http::Router& router, Services& services) {
  auto route = [&](const char* path, http::ApiResult (*handler)(Services&, http::RequestContext&)) {
    router.post(path, http::Access::kSignedIn,
                [&services, handler](http::RequestContext& ctx) { return handler(services, ctx); });
  };
  route("/api/store/member/list", member::member_list);
  route("/api/store/member/detail", member::member_detail);
  route("/api/store/member/form", member::member_form);
  route("/api/store/member/destroy", member::member_destroy);
  route("/api/store/member/restore", member::member_restore);
  route("/api/store/member/grade/list", member::grade_list);
}

}  // namespace tolvane::modules
