# Makes the gallery page the program writes: index.html of this folder with
# the style sheet it names and the page's script inlined, so that the page
# is one self-contained file.
#
#   cmake -DOUT=path/index.html -DSCRIPT=page.js -P src/gallery/page/assemble.cmake
#
# Inlined are <link rel="stylesheet" href="NAME"> of this folder, and in
# place of <script type="module" src="main.js"></script>, written just so,
# SCRIPT: the page's modules as the build bundled them.

if(NOT OUT OR NOT SCRIPT)
  message(FATAL_ERROR "assemble.cmake: set OUT to the page to write and SCRIPT to the bundled modules")
endif()
get_filename_component(page_dir "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
file(READ "${page_dir}/index.html" page)

# Inlines the files that the tags matching `pattern` name; `open` and
# `close` wrap each file's text, which must not hold `close` itself.
function(inline_tags pattern open close)
  string(REGEX MATCHALL "${pattern}" tags "${page}")
  foreach(tag IN LISTS tags)
    string(REGEX REPLACE "${pattern}" "\\1" name "${tag}")
    if(name STREQUAL "main.js")
      file(READ "${SCRIPT}" body)
    elseif(EXISTS "${page_dir}/${name}")
      file(READ "${page_dir}/${name}" body)
    else()
      message(FATAL_ERROR "assemble.cmake: ${name} is not in ${page_dir}")
    endif()
    string(FIND "${body}" "${close}" bad)
    if(NOT bad EQUAL -1)
      message(FATAL_ERROR "assemble.cmake: ${name} holds ${close}")
    endif()
    string(REPLACE "${tag}" "${open}\n${body}${close}" page "${page}")
  endforeach()
  set(page "${page}" PARENT_SCOPE)
endfunction()

inline_tags("<link rel=\"stylesheet\" href=\"([A-Za-z0-9_.-]+\\.css)\">" "<style>" "</style>")
inline_tags("<script type=\"module\" src=\"(main\\.js)\"></script>" "<script>" "</script>")

if(page MATCHES "<script src=|<link rel=\"stylesheet\"")
  message(FATAL_ERROR "assemble.cmake: a script or style sheet was left out")
endif()
string(REGEX MATCHALL "/\\*IFS_GALLERY_SOURCES\\*/\\[\\]" holders "${page}")
list(LENGTH holders count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "assemble.cmake: the page must hold the sources placeholder once (holds it ${count} times)")
endif()

file(WRITE "${OUT}.tmp" "${page}")
file(RENAME "${OUT}.tmp" "${OUT}")
