# Writes CHANGELOG.md in Debian's changelog format, which a native package
# ships as changelog.gz:
#   cmake -DSOURCE=CHANGELOG.md -DOUTPUT=changelog -DMAINTAINER=... -P DebianChangelog.cmake
# Each "## VERSION (Day, DD Mon YYYY)" heading opens an entry, at midnight
# UTC unless the date goes on with a time and zone ("12:00:00 +0000"), as
# two releases on one day need; each "- item", with the lines that continue
# it, becomes one "  * item". Items before the first such heading (an
# "## Unreleased" section) belong to no version yet and are left out.
file(STRINGS "${SOURCE}" lines)
set(text "")
set(trailer "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\((.+)\\)$")
    string(APPEND text "${trailer}")
    string(APPEND text "tab2fixed (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    set(date "${CMAKE_MATCH_2}")
    if(NOT date MATCHES ":")
      string(APPEND date " 00:00:00 +0000")
    endif()
    set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
  elseif(line MATCHES "^- (.*)$" AND NOT trailer STREQUAL "")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  +(.*)$" AND NOT trailer STREQUAL "")
    string(APPEND text "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(APPEND text "${trailer}")
string(STRIP "${text}" text)
file(WRITE "${OUTPUT}" "${text}\n")
