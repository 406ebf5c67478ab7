#pragma once
// A small pull reader for the XML parts of a spreadsheet: elements, their
// attributes and text, entities decoded. It does not validate; it only has to
// read what spreadsheet programs write, and it stops at anything malformed.
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::member_import {

struct XmlEvent {
  enum class Kind { kOpen, kClose, kText };
  Kind kind = Kind::kText;
  std::string_view name;   // local name, namespace prefix dropped
  std::string_view attrs;  // raw attribute text of an opening tag
  bool self_closing = false;
  std::string text;  // decoded, for kText
};

class XmlScanner {
 public:
  explicit XmlScanner(std::string_view document) : doc_(document) {}
  // Fills `event` with the next element boundary or text run; false at the
  // end of the document or on malformed input (then failed() is true).
  bool next(XmlEvent& event);
  bool failed() const { return failed_; }

 private:
  std::string_view doc_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  bool pending_close_ = false;  // a self-closing tag still owes its close
  std::string_view pending_name_;
};

// The decoded value of attribute `name` (local name) in `attrs`.
std::optional<std::string> xml_attribute(std::string_view attrs, std::string_view name);
std::string decode_xml_text(std::string_view raw);

}  // namespace tolvane::member_import
