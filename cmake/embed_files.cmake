# Writes a C++ source that holds files as byte arrays, for a program that must carry its files with it.
# cmake -DOUTPUT=FILE.cpp -DFOLDER=DIR -DNAMESPACE=NS -P embed_files.cmake
# The source defines NS::page_file(path) over every file of DIR (paths "/NAME", sub-folders included).
file(GLOB_RECURSE files RELATIVE "${FOLDER}" "${FOLDER}/*")
list(SORT files)
set(arrays "")
set(table "")
set(index 0)
foreach(name IN LISTS files)
  file(READ "${FOLDER}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char kFile${index}[] = {${bytes} 0};\n")
  string(APPEND table "    {\"/${name}\", {reinterpret_cast<const char*>(kFile${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Made by cmake/embed_files.cmake from ${FOLDER}: do not edit.
#include <string_view>

#include \"tools/qirhost/web/page_files.h\"

namespace ${NAMESPACE} {
namespace {

${arrays}
const PageFile kFiles[] = {
${table}    {\"\", {}},
};

}  // namespace

const PageFile* page_file(std::string_view path) {
  for (const auto& file : kFiles)
    if (!file.path.empty() && file.path == path) return &file;
  return nullptr;
}

}  // namespace ${NAMESPACE}
")
# Unchanged files leave the source untouched, so nothing is compiled again.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
