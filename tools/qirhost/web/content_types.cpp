/*
 * Picks the Content-Type by comparing the end of the path, case included: "/app.js" gives the
 * JavaScript type, while "/APP.JS" or a path with no listed ending falls through to
 * application/octet-stream.
 */
#include "tools/qirhost/web/page_files.h"

namespace qirhost::web {

const char* content_type(std::string_view path) {
  auto ends_with = [&](std::string_view end) {
    return path.size() >= end.size() && path.substr(path.size() - end.size()) == end;
  };
  if (ends_with(".html")) return "text/html; charset=utf-8";
  if (ends_with(".js") || ends_with(".mjs")) return "text/javascript; charset=utf-8";
  if (ends_with(".css")) return "text/css; charset=utf-8";
  if (ends_with(".svg")) return "image/svg+xml";
  if (ends_with(".png")) return "image/png";
  if (ends_with(".json")) return "application/json";
  return "application/octet-stream";
}

}  // namespace qirhost::web
