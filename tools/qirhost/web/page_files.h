// The page's files, built into the program so that the installed binary serves them and nothing else.
#pragma once

#include <string_view>

namespace qirhost::web {

struct PageFile {
  std::string_view path;  // "/index.html", "/app.js", ...
  std::string_view bytes;
};

// Nothing when the page has no such file.
const PageFile* page_file(std::string_view path);

// "text/html; charset=utf-8", ... by the file's extension.
const char* content_type(std::string_view path);

}  // namespace qirhost::web
