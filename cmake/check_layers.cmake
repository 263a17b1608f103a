# Checks that every source file includes only headers of its own folder and
# of the folders below it. Run as:
#   cmake -DSOURCE_DIR=<checkout> [-DSTAMP=<file>] -P cmake/check_layers.cmake
# Each rule names a folder (its files, not those of its subfolders, unless
# it ends in "/**") and the folders its includes may come from.
set(rules
  "platform/**|platform"
  "banner|banner platform"
  "kiosk/data|kiosk/data platform"
  "kiosk/console|kiosk/console kiosk/data platform"
  "kiosk/session|kiosk/session kiosk/console kiosk/data platform"
  "kiosk/printing|kiosk/printing kiosk/session kiosk/console kiosk/data platform"
  "kiosk/scoring|kiosk/scoring kiosk/session kiosk/console kiosk/data platform"
  "kiosk/records|kiosk/records kiosk/printing kiosk/scoring kiosk/session kiosk/console kiosk/data platform"
  "kiosk/navigation|kiosk/navigation kiosk/records kiosk/printing kiosk/scoring kiosk/session kiosk/console kiosk/data platform"
  "kiosk|kiosk/navigation kiosk/session kiosk/console kiosk/data platform"
  "tools/backup|tools/backup kiosk/data platform"
  "tools/parsetup|tools/parsetup tools/backup kiosk/data platform"
  "tools/parweb|tools/parweb kiosk/data platform"
  "tools/parweb/server|tools/parweb/server tools/parweb kiosk/data platform"
  "tools/parprint/stream|tools/parprint/stream platform"
  "tools/parprint|tools/parprint platform"
  "bench|bench kiosk/data platform"
  "bench/screens|bench kiosk/records kiosk/printing kiosk/session kiosk/console kiosk/data platform"
  "bench/terminal|bench/terminal kiosk/navigation kiosk/session kiosk/console kiosk/data banner platform"
  "bench/parprint|bench kiosk/printing kiosk/session kiosk/console kiosk/data platform"
  "tests/kiosk/data|kiosk/data platform"
  "tests/tools/parsetup|kiosk/data platform"
  "tests/tools/parweb|tools/parweb kiosk/data platform"
  "tests/tools/parprint|tools/parprint platform"
)

set(violations "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  if(folder MATCHES "/\\*\\*$")
    string(REGEX REPLACE "/\\*\\*$" "" folder "${folder}")
    file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  else()
    file(GLOB files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  endif()
  foreach(path IN LISTS files)
    file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]*)\".*$" "\\1" header "${line}")
      set(ok FALSE)
      foreach(below IN LISTS allowed)
        string(FIND "${header}" "${below}/" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${path})
        string(APPEND violations "  ${shown} includes \"${header}\" (allowed: ${allowed})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that run against the layers:\n${violations}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
