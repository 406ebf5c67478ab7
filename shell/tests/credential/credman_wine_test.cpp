// The Credential Manager backend against the real advapi32 credential
// functions (under Wine on this machine). Plain checks: no test framework is
// cross-compiled for Windows.
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <cstdio>
#include <memory>
#include <string>

#include "credential/credential_command.h"
#include "credential/system_credential_store.h"
#include "platform/windows/credman_credential_store.h"
#include "store_outcome.h"

using tolvane::outcome;

namespace {

// Counts failed checks; main turns a nonzero count into exit status 1.
int failures = 0;

// Prints every check, passed or not, together with the value it got, so the run log shows the
// actual system text.
void check(bool ok, const char* what, const std::string& got) {
  std::printf("%s %s (%s)\n", ok ? "ok  " : "FAIL", what, got.c_str());
  if (!ok) ++failures;
}

void expect(const std::string& got, const std::string& want, const char* what) {
  check(got == want, what, got);
}

// What the system itself holds under the product's target name.
std::string system_entry() {
  // Reads the credential directly through the system call rather than through the store, so the
  // test sees what is actually persisted.
  CREDENTIALW* raw = nullptr;
  if (!CredReadW(tolvane::credman_target_name(), CRED_TYPE_GENERIC, 0, &raw)) {
    // Only ERROR_NOT_FOUND is reported as none. Any other failure reads as error, which never
    // matches an expected value.
    return GetLastError() == ERROR_NOT_FOUND ? "none" : "error";
  }
  // CredFree releases the buffer that CredReadW allocated, on every return path.
  std::unique_ptr<CREDENTIALW, decltype(&CredFree)> credential(raw, &CredFree);
  // A null UserName is treated as empty. The wide text is narrowed one character at a time, which
  // is enough for the ASCII digits of the numbers used here.
  std::wstring_view user(credential->UserName != nullptr ? credential->UserName : L"");
  return "user " + std::string(user.begin(), user.end()) +
         (credential->Persist == CRED_PERSIST_LOCAL_MACHINE ? " persisted" : " not persisted");
}

}  // namespace

int main() {
  const auto store = tolvane::make_system_credential_store();
  // Clearing first removes anything left by an earlier run, and shows that clearing with nothing
  // stored succeeds.
  expect(outcome(store->clear()), "ok", "clear with nothing stored");
  expect(outcome(store->read("13800000001")), "none", "read with nothing stored");

  const std::string password = "密码 with spaces \"and\" quotes";
  expect(outcome(store->store("13800000001", password)), "ok", "store");
  expect(outcome(store->read("13800000001")), "password " + password, "read back");
  expect(outcome(store->read("13800000002")), "none", "read for another number");
  expect(system_entry(), "user 13800000001 persisted", "system entry");

  expect(outcome(store->store("13800000002", "second")), "ok", "store for a new number");
  expect(outcome(store->read("13800000002")), "password second", "read the new number");
  // Storing for a new number drops the old number's entry, and system_entry confirms that only one
  // entry remains.
  expect(outcome(store->read("13800000001")), "none", "the old number is forgotten");
  expect(system_entry(), "user 13800000002 persisted", "one system entry");

  // An empty password is stored and read back as a present, empty value rather than as none.
  expect(outcome(store->store("13800000002", "")), "ok", "store an empty password");
  expect(outcome(store->read("13800000002")), "password ", "read the empty password");

  expect(outcome(store->clear()), "ok", "clear");
  expect(outcome(store->read("13800000002")), "none", "read after clear");
  expect(system_entry(), "none", "no system entry");
  expect(outcome(store->clear()), "ok", "clear again");

  // The page's command over the same store.
  const auto command = [&](const char* args) {
    // Reduces the command result to its text, or to an error-prefixed text, so it compares the
    // same way the store outcomes do.
    const tolvane::CommandResult result = tolvane::remembered_password(*store, args);
    return result ? *result : "error " + result.error();
  };
  expect(command(R"({"action":"set","mobile":"13900000000","password":"p@ss 口令"})"), "null", "command set");
  expect(command(R"({"action":"get","mobile":"13900000000"})"), R"({"password":"p@ss 口令"})", "command get");
  expect(command(R"({"action":"clear","mobile":"13900000000"})"), "null", "command clear");
  expect(command(R"({"action":"get","mobile":"13900000000"})"), R"({"password":null})",
         "command get after clear");

  std::printf("%s\n", failures == 0 ? "all passed" : "FAILED");
  return failures == 0 ? 0 : 1;
}
