# cmake -DTEMPLATES=folder -DOUTPUT=file.cpp -P embed_templates.cmake
# Writes a C++ source whose kru::ProjectTemplateFiles() lists every file below TEMPLATES as
# {template, path, bytes}: the first folder level names the template.
file(GLOB_RECURSE _files RELATIVE "${TEMPLATES}" "${TEMPLATES}/*")
list(SORT _files)
set(_arrays "")
set(_table "")
set(_n 0)
foreach(_file IN LISTS _files)
  file(READ "${TEMPLATES}/${_file}" _hex HEX)
  string(LENGTH "${_hex}" _hex_len)
  math(EXPR _size "${_hex_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _bytes "${_hex}")
  string(FIND "${_file}" "/" _slash)
  string(SUBSTRING "${_file}" 0 ${_slash} _template)
  math(EXPR _rest "${_slash} + 1")
  string(SUBSTRING "${_file}" ${_rest} -1 _path)
  string(APPEND _arrays "constexpr char kFile${_n}[] = {${_bytes} '\\0'};\n")
  string(APPEND _table "    {\"${_template}\", \"${_path}\", std::string_view(kFile${_n}, ${_size})},\n")
  math(EXPR _n "${_n} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${TEMPLATES}; do not edit.
#include \"tools/project_templates.h\"

namespace kru {
namespace {
${_arrays}
constexpr TTemplateFile kFiles[] = {
${_table}};
}  // namespace

std::span<const TTemplateFile> ProjectTemplateFiles() { return kFiles; }
}  // namespace kru
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
