# Writes the C++ table of the built-in emoji drawings: every SVG file of SOURCE_DIR as a raw string
# literal, sorted by name. Run as a build step: cmake -DSOURCE_DIR=... -DOUTPUT=... -P embed_emoji.cmake

set(delimiter "lv_emoji_svg")
file(GLOB documents RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.svg")
list(SORT documents)

set(literals "")
set(entries "")
set(count 0)
foreach(file IN LISTS documents)
  string(REGEX REPLACE "\\.svg$" "" name "${file}")
  file(READ "${SOURCE_DIR}/${file}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the literal's delimiter")
  endif()
  string(APPEND literals "constexpr char document_${count}[] = R\"${delimiter}(${text})${delimiter}\";\n")
  string(APPEND entries "    {\"${name}\", {document_${count}, sizeof document_${count} - 1}},\n")
  math(EXPR count "${count} + 1")
endforeach()

set(source "// Generated from the files under emoji/ by embed_emoji.cmake: do not edit.
#include <array>

#include \"emoji/builtin.hpp\"

namespace lv_annotate::emoji {
namespace {

${literals}
const std::array<EmbeddedDocument, ${count}> kDocuments{{
${entries}}};

}  // namespace

std::span<const EmbeddedDocument> embedded_documents() { return kDocuments; }

}  // namespace lv_annotate::emoji
")

# Rewritten only when it changes, so an unchanged set of drawings recompiles nothing.
file(WRITE "${OUTPUT}.new" "${source}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
