# Makes the man page from the program's own help (help2man): the search's
# help as the page itself, then a section for each subcommand the help
# lists, from that subcommand's --help. The page is gzipped, as Debian has
# its man pages.
#
#   cmake -DPROGRAM=... -DHELP2MAN=... -DVERSION=... -DNAME=... -DOUT=page.1.gz -P man_page.cmake
foreach(var PROGRAM HELP2MAN VERSION NAME OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "man_page.cmake needs -D${var}=...")
  endif()
endforeach()
get_filename_component(dir ${OUT} DIRECTORY)
set(work ${dir}/man-work)
file(MAKE_DIRECTORY ${work})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed (${rc}): ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The subcommands, as the search's help lists them: "  name   what it does".
run(${PROGRAM} --help)
string(FIND "${out}" "\nSubcommands:\n" at)
set(commands "")
if(at GREATER_EQUAL 0)
  string(SUBSTRING "${out}" ${at} -1 listing)
  string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*  " lines "${listing}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" command)
    list(APPEND commands ${command})
  endforeach()
endif()

# Each subcommand's page made by help2man, its sections become the
# subsections of one section of the whole page.
set(include "")
foreach(command IN LISTS commands)
  run(${HELP2MAN} --no-info --version-string=${VERSION} "--help-option=${command} --help"
      "--name=${command}" --output=${work}/${command}.1 ${PROGRAM})
  file(READ ${work}/${command}.1 page)
  string(FIND "${page}" "\n.SH SYNOPSIS\n" body)
  string(SUBSTRING "${page}" ${body} -1 page)
  string(REPLACE "\n.SH SYNOPSIS\n" "\n" page "${page}")
  string(REPLACE "\n.SH DESCRIPTION\n" "\n.PP\n" page "${page}")
  string(REGEX REPLACE "\n\\.SH ([^\n]*)" "\n.SS \\1" page "${page}")
  string(TOUPPER "${command}" upper)
  string(APPEND include "[IFS-SEARCH ${upper}]${page}\n")
endforeach()
string(APPEND include "[SEE ALSO]\nThe README, a user's guide, and its pages in docs/ (the search, the gallery, posters, films, runs on many \\
machines, the layout, benchmarks): README.md in share/doc/ifs-search under the prefix the program is installed in \\
(/usr/share/doc/ifs-search for the Debian package).\n")
file(WRITE ${work}/include.h2m "${include}")

run(${HELP2MAN} --no-info --version-option=--version "--name=${NAME}" --include=${work}/include.h2m
    --output=${work}/ifs-search.1 ${PROGRAM})
execute_process(COMMAND gzip -9 -n -c ${work}/ifs-search.1 OUTPUT_FILE ${OUT}.tmp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip -9 -n ${work}/ifs-search.1 failed")
endif()
file(RENAME ${OUT}.tmp ${OUT})
