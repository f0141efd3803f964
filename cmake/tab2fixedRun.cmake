# One conversion for tab2fixed_convert(): cmake -DTAB2FIXED=... -DINPUT=...
# -DOUTPUT=... [-DLINE_LENGTH=N|none] -P tab2fixedRun.cmake. A failed
# conversion leaves no output.
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
set(options)
if(DEFINED LINE_LENGTH)
  set(options "--line-length=${LINE_LENGTH}")
endif()
execute_process(COMMAND "${TAB2FIXED}" ${options} "${INPUT}" "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "tab2fixed could not convert ${INPUT} (status ${status}); ${OUTPUT} was removed")
endif()
