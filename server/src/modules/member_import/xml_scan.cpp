/*
 * Scans an XML string as a stream of events, enough for worksheet and shared string parts. Each
 * XmlScanner::next call yields one open, close or text event; names lose their namespace prefix
 * and text has its entities decoded. Processing instructions, comments and declarations are
 * skipped, CDATA comes through as raw text, and a self-closing tag gives an open and then a close
 * on the following call. An unterminated construct sets the failed flag and ends the scan, which
 * callers check after their loop.
 */
#include "modules/member_import/xml_scan.h"

#include <cstdint>

namespace tolvane::member_import {

namespace {

// Drops any namespace prefix, so "x:row" becomes "row" and prefixed and plain parts match the same
// names.
std::string_view local_name(std::string_view name) {
  std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Example: 0xE9 becomes the two bytes C3 A9. A value at or above 0x110000 appends nothing.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string decode_xml_text(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    std::size_t semi = raw.find(';', i);
    // An ampersand with no semicolon within ten bytes is kept as a literal character.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += raw[i];
      continue;
    }
    std::string_view entity = raw.substr(i + 1, semi - i - 1);
    if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "amp")
      out += '&';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else if (entity.size() > 1 && entity[0] == '#') {
      // Example: "&#65;" and "&#x41;" both give "A", while a stray character such as in "&#6z;"
      // gives U+FFFD.
      bool hex = entity[1] == 'x' || entity[1] == 'X';
      std::uint32_t cp = 0;
      for (char c : entity.substr(hex ? 2 : 1)) {
        int digit = c >= '0' && c <= '9'          ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
        // Checking before each multiply keeps cp bounded, so a long run of digits cannot overflow
        // the 32-bit value.
        if (digit < 0 || cp > 0x10FFFF) {
          cp = 0xFFFD;
          break;
        }
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
      }
      append_utf8(out, cp);
    } else {
      // Unknown named entities are copied through unchanged, ampersand and semicolon included.
      out.append(raw.substr(i, semi - i + 1));
    }
    i = semi;
  }
  return out;
}

// Walks key="value" pairs in order, accepting either quote and spaces around the equals sign, and
// matches on the local name, so "r:id" answers "id". It returns the decoded value of the first
// match, or nullopt when the name is absent or the text stops parsing.
std::optional<std::string> xml_attribute(std::string_view attrs, std::string_view name) {
  std::size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && is_space(attrs[i])) ++i;
    std::size_t eq = attrs.find('=', i);
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = attrs.substr(i, eq - i);
    while (!key.empty() && is_space(key.back())) key.remove_suffix(1);
    std::size_t quote = eq + 1;
    while (quote < attrs.size() && is_space(attrs[quote])) ++quote;
    if (quote >= attrs.size() || (attrs[quote] != '"' && attrs[quote] != '\'')) return std::nullopt;
    std::size_t end = attrs.find(attrs[quote], quote + 1);
    if (end == std::string_view::npos) return std::nullopt;
    if (local_name(key) == name) return decode_xml_text(attrs.substr(quote + 1, end - quote - 1));
    i = end + 1;
  }
  return std::nullopt;
}

bool XmlScanner::next(XmlEvent& event) {
  // The close half of a self-closing tag is handed out on the call after its open.
  if (pending_close_) {
    pending_close_ = false;
    event = XmlEvent{XmlEvent::Kind::kClose, pending_name_, {}, false, {}};
    return true;
  }
  while (pos_ < doc_.size()) {
    if (doc_[pos_] != '<') {
      std::size_t end = doc_.find('<', pos_);
      if (end == std::string_view::npos) end = doc_.size();
      std::string_view raw = doc_.substr(pos_, end - pos_);
      pos_ = end;
      // Text events include the whitespace between tags; callers use text only where they are
      // capturing.
      event = XmlEvent{XmlEvent::Kind::kText, {}, {}, false, decode_xml_text(raw)};
      return true;
    }
    std::string_view rest = doc_.substr(pos_);
    auto skip_to = [&](std::string_view terminator) {
      std::size_t end = doc_.find(terminator, pos_);
      if (end == std::string_view::npos) {
        failed_ = true;
        return false;
      }
      pos_ = end + terminator.size();
      return true;
    };
    if (rest.starts_with("<?")) {
      if (!skip_to("?>")) return false;
      continue;
    }
    if (rest.starts_with("<!--")) {
      if (!skip_to("-->")) return false;
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      std::size_t end = doc_.find("]]>", pos_);
      if (end == std::string_view::npos) {
        failed_ = true;
        return false;
      }
      std::size_t start = pos_ + 9;
      // CDATA content is returned without entity decoding.
      event = XmlEvent{XmlEvent::Kind::kText, {}, {}, false, std::string(doc_.substr(start, end - start))};
      pos_ = end + 3;
      return true;
    }
    if (rest.starts_with("<!")) {
      if (!skip_to(">")) return false;
      continue;
    }
    // A tag: find its end outside quoted attribute values.
    std::size_t i = pos_ + 1;
    char quote = 0;
    for (; i < doc_.size(); ++i) {
      char c = doc_[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (i >= doc_.size()) {
      failed_ = true;
      return false;
    }
    std::string_view inner = doc_.substr(pos_ + 1, i - pos_ - 1);
    pos_ = i + 1;
    // For a closing tag the slash is removed first; a trailing slash marks a self-closing tag,
    // which a closing tag never is.
    bool closing = !inner.empty() && inner[0] == '/';
    if (closing) inner.remove_prefix(1);
    bool self_closing = !closing && !inner.empty() && inner.back() == '/';
    if (self_closing) inner.remove_suffix(1);
    std::size_t name_end = 0;
    while (name_end < inner.size() && !is_space(inner[name_end])) ++name_end;
    // An empty name, as in "<>" or "</>", fails the scan.
    if (name_end == 0) {
      failed_ = true;
      return false;
    }
    std::string_view name = local_name(inner.substr(0, name_end));
    // The attributes are the raw text after the name, left for xml_attribute to read.
    event = XmlEvent{closing ? XmlEvent::Kind::kClose : XmlEvent::Kind::kOpen,
                     name,
                     inner.substr(name_end),
                     self_closing,
                     {}};
    if (self_closing) {
      pending_close_ = true;
      pending_name_ = name;
    }
    return true;
  }
  // Reaching the end of the document returns false without setting failed.
  return false;
}

}  // namespace tolvane::member_import
