# Turns the assembled gallery page into a C++ source that holds it, so that
# the program can write it without any file beside it:
#
#   cmake -DPAGE=index.html -DOUT=gallery_page_template.cpp -P embed_page.cmake

if(NOT PAGE OR NOT OUT)
  message(FATAL_ERROR "embed_page.cmake: set PAGE to the assembled page and OUT to the source to write")
endif()
file(READ "${PAGE}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp"
  "// Made by src/gallery/embed_page.cmake from the assembled page: do not edit.\n"
  "#include \"gallery/gallery_page.h\"\n\n"
  "namespace ifs {\nnamespace {\n\n"
  "constexpr unsigned char kPage[${size}] = {\n${bytes}\n};\n\n"
  "}  // namespace\n\n"
  "std::string_view GalleryPageTemplate() {\n  return std::string_view(reinterpret_cast<const char*>(kPage), sizeof kPage);\n}\n\n"
  "}  // namespace ifs\n")
file(RENAME "${OUT}.tmp" "${OUT}")
