/*
 * Locates the passwords in a connection URL as offset pairs, then uses those offsets either to
 * mask the URL itself or to cut out the secrets and mask them in another text. Without "://" there
 * are no offsets, so both maskers return their input unchanged.
 */
#include "tools/qirhost/engine/store/postgresql/postgresql_url.h"

#include <cstdlib>
#include <vector>

namespace qirhost::store {
namespace {

constexpr const char* kMask = "***";

// Half-open: `begin` is the password's first character, `end` the one after its last.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Where the URL's passwords are: in the user part of the authority, and in password= parameters.
std::vector<Span> passwords_in(const std::string& url) {
  std::vector<Span> found;
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return found;
  const std::size_t authority = scheme + 3;
  const std::size_t authority_end = url.find_first_of("/?", authority);
  const std::size_t at = url.rfind('@', authority_end == std::string::npos ? url.size() : authority_end);
  if (at != std::string::npos && at >= authority) {
    const std::size_t colon = url.find(':', authority);
    if (colon != std::string::npos && colon < at) found.push_back({colon + 1, at});
  }
  const std::size_t query = url.find('?', authority);
  // `start` sits on the ? or & before a parameter. As it is below the size, `key` is at most the
  // size, which compare accepts.
  for (std::size_t start = query; start != std::string::npos && start < url.size();) {
    const std::size_t end = url.find('&', start + 1);
    const std::size_t key = start + 1;
    if (url.compare(key, 9, "password=") == 0) found.push_back({key + 9, end == std::string::npos ? url.size() : end});
    start = end;
  }
  return found;
}

std::string percent_decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after it: p%40ss becomes p@ss, while a trailing %4 or a %zz
    // stays as written.
    if (text[i] == '%' && i + 2 < text.size()) {
      const std::string hex = text.substr(i + 1, 2);
      char* end = nullptr;
      const long value = std::strtol(hex.c_str(), &end, 16);
      if (end == hex.c_str() + 2) {
        out += static_cast<char>(value);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void mask_all(std::string& text, const std::string& secret) {
  // An empty secret would match at every position.
  if (secret.empty()) return;
  // The search resumes past the three characters of the mask, so a secret made of asterisks cannot
  // match its own replacement forever.
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
    text.replace(at, secret.size(), kMask);
}

}  // namespace

bool is_postgresql_url(const std::string& text) {
  return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

std::string masked_url(const std::string& url) {
  std::string masked = url;
  const auto spans = passwords_in(url);
  // Back to front, since a mask may differ in length from the password and would shift the offsets
  // of the spans after it.
  for (auto span = spans.rbegin(); span != spans.rend(); ++span)
    masked.replace(span->begin, span->end - span->begin, kMask);
  return masked;
}

std::string without_password(std::string text, const std::string& url) {
  for (const auto& span : passwords_in(url)) {
    const std::string secret = url.substr(span.begin, span.end - span.begin);
    mask_all(text, secret);
    // libpq decodes a URI's escapes, so its messages may hold the password in plain form.
    mask_all(text, percent_decoded(secret));
  }
  return text;
}

}  // namespace qirhost::store
