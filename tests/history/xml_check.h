// A strict reader of the XML qirhost writes (an SVG plot): elements, attributes, text and the five
// predefined entities, no DTD. It answers the elements with their attributes, or fails on any fault of form
// (an unclosed or crossed element, an unquoted or repeated attribute, a bare '&' or '<').
#pragma once

#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qirtest {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // its own text, entities resolved
  std::vector<XmlElement> children;
};

class XmlReader {
 public:
  explicit XmlReader(const std::string& text) : s_(text) {}

  // The root element; throws std::runtime_error naming the first fault.
  XmlElement read() {
    if (s_.compare(0, 5, "<?xml") == 0) {
      const auto end = s_.find("?>");
      if (end == std::string::npos) fail("unclosed declaration");
      at_ = end + 2;
    }
    blanks();
    XmlElement root = element();
    blanks();
    if (at_ != s_.size()) fail("content after the root element");
    return root;
  }

 private:
  [[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why + " at " + std::to_string(at_)); }
  void blanks() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  void expect(char c) {
    if (at_ >= s_.size() || s_[at_] != c) fail(std::string("expected '") + c + "'");
    ++at_;
  }
  std::string name() {
    const std::size_t from = at_;
    while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) || s_[at_] == '-' || s_[at_] == '_' ||
                               s_[at_] == ':' || s_[at_] == '.'))
      ++at_;
    if (at_ == from) fail("expected a name");
    return s_.substr(from, at_ - from);
  }
  std::string characters(char end) {
    std::string out;
    while (at_ < s_.size() && s_[at_] != end) {
      if (s_[at_] == '<') fail("bare '<'");
      if (s_[at_] != '&') {
        out += s_[at_++];
        continue;
      }
      const auto semicolon = s_.find(';', at_);
      if (semicolon == std::string::npos) fail("bare '&'");
      static const std::map<std::string, char> entities = {
          {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
      auto it = entities.find(s_.substr(at_ + 1, semicolon - at_ - 1));
      if (it == entities.end()) fail("unknown entity");
      out += it->second;
      at_ = semicolon + 1;
    }
    return out;
  }
  XmlElement element() {
    expect('<');
    XmlElement e;
    e.name = name();
    for (;;) {
      blanks();
      if (at_ < s_.size() && s_[at_] == '/') {
        ++at_;
        expect('>');
        return e;
      }
      if (at_ < s_.size() && s_[at_] == '>') {
        ++at_;
        break;
      }
      const std::string attribute = name();
      expect('=');
      expect('"');
      std::string value = characters('"');
      expect('"');
      if (!e.attributes.emplace(attribute, value).second) fail("repeated attribute " + attribute);
    }
    for (;;) {
      e.text += characters('<');
      if (at_ + 1 >= s_.size()) fail("unclosed element " + e.name);
      if (s_[at_ + 1] == '/') {
        at_ += 2;
        if (name() != e.name) fail("crossed element " + e.name);
        blanks();
        expect('>');
        return e;
      }
      e.children.push_back(element());
    }
  }

  const std::string& s_;
  std::size_t at_ = 0;
};

// Every element named `name` in the tree, in document order.
inline void find_elements(const XmlElement& from, const std::string& name, std::vector<const XmlElement*>& found) {
  if (from.name == name) found.push_back(&from);
  for (const auto& child : from.children) find_elements(child, name, found);
}

}  // namespace qirtest
