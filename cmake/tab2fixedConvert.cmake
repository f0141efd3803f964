# tab2fixed_convert(OUT_VAR [LINE_LENGTH N|none] SOURCE... [INCLUDES FILE...]):
# one build rule per tab-form SOURCE that writes its fixed-form conversion
# into the build tree, under tab2fixed/ with the source's folders, and sets
# OUT_VAR to the list of converted files, for add_library() or
# add_executable(). LINE_LENGTH is the line length of the build that
# compiles them (72 unless given, as gfortran reads fixed form; none for no
# limit), passed on to tab2fixed --line-length, which keeps within it each
# statement that tab form kept within it. The output keeps whether the
# compiler preprocesses the source: a source ending in .F, .FOR, .FTN,
# .F77, .FPP or .fpp is written as NAME.F, any other as NAME.f.
#
# An include file (each FILE after INCLUDES, and any SOURCE ending in .inc,
# .cmn, .fi or .h, in any case) is converted under its own name, beside
# the converted sources of its folder, and marked as no source to compile;
# its folder in the build tree is added to the include path of the targets
# made after this call, ahead of every folder already there, so that
# INCLUDE 'x.inc' and #include "x.inc" find the converted file before the
# tab-form one. Listed in OUT_VAR, it is converted before the sources that
# include it are compiled, and again whenever it changes, and those sources
# are then compiled again.
#
# A source outside this folder is placed by its path from here, each
# leading ../ written as __/, so that sources of the same name in
# different folders get outputs of their own. A file is converted again
# when its source changes, and removed when its conversion fails, so that
# no build takes a partial file for an up-to-date one.
set(_tab2fixed_run_script "${CMAKE_CURRENT_LIST_DIR}/tab2fixedRun.cmake")

function(tab2fixed_convert out_var)
  cmake_parse_arguments(PARSE_ARGV 1 _tab2fixed "" "LINE_LENGTH" "INCLUDES")
  set(line_length 72)
  if(DEFINED _tab2fixed_LINE_LENGTH)
    set(line_length "${_tab2fixed_LINE_LENGTH}")
  endif()
  if(NOT line_length MATCHES "^([1-9][0-9]*|none)$")
    message(FATAL_ERROR "tab2fixed_convert: LINE_LENGTH must be a number of columns or none, not '${line_length}'")
  endif()
  set(converted)
  set(include_folders)
  foreach(source IN LISTS _tab2fixed_UNPARSED_ARGUMENTS _tab2fixed_INCLUDES)
    get_filename_component(source_path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH relative "${CMAKE_CURRENT_SOURCE_DIR}" "${source_path}")
    if(IS_ABSOLUTE "${relative}")
      # Another drive: no relative path leads there.
      string(REGEX REPLACE "^([A-Za-z]):" "\\1" relative "${relative}")
      set(relative "__/${relative}")
    endif()
    get_filename_component(folder "${relative}" DIRECTORY)
    get_filename_component(name "${relative}" NAME_WLE)
    get_filename_component(suffix "${relative}" LAST_EXT)
    string(REGEX REPLACE "(^|/)\\.\\.(/|$)" "\\1__\\2" folder "${folder}")
    set(output_folder "${CMAKE_CURRENT_BINARY_DIR}/tab2fixed/${folder}")
    string(REGEX REPLACE "/$" "" output_folder "${output_folder}")
    string(TOLOWER "${suffix}" lower_suffix)
    if(source IN_LIST _tab2fixed_INCLUDES OR lower_suffix MATCHES "^\\.(inc|cmn|fi|h)$")
      set(output "${output_folder}/${name}${suffix}")
      set_source_files_properties("${output}" PROPERTIES HEADER_FILE_ONLY ON)
      list(APPEND include_folders "${output_folder}")
    elseif(suffix MATCHES "^\\.(F|FOR|FTN|F77|FPP|fpp)$")
      set(output "${output_folder}/${name}.F")
    else()
      set(output "${output_folder}/${name}.f")
    endif()
    add_custom_command(OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" "-DTAB2FIXED=$<TARGET_FILE:tab2fixed::tab2fixed>"
              "-DINPUT=${source_path}" "-DOUTPUT=${output}" "-DLINE_LENGTH=${line_length}"
              -P "${_tab2fixed_run_script}"
      DEPENDS "${source_path}" "$<TARGET_FILE:tab2fixed::tab2fixed>"
      COMMENT "Converting ${relative} to fixed form"
      VERBATIM)
    list(APPEND converted "${output}")
  endforeach()
  if(include_folders)
    list(REMOVE_DUPLICATES include_folders)
    # The folders exist before the first build, as the compiler's include
    # path and the dependency scan want.
    file(MAKE_DIRECTORY ${include_folders})
    get_property(previous DIRECTORY PROPERTY INCLUDE_DIRECTORIES)
    list(REMOVE_ITEM previous ${include_folders})
    set_property(DIRECTORY PROPERTY INCLUDE_DIRECTORIES ${include_folders} ${previous})
  endif()
  set(${out_var} ${converted} PARENT_SCOPE)
endfunction()
