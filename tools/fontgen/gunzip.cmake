# cmake -DIN=file.gz -DOUT=file -P gunzip.cmake: decompresses one font.
execute_process(COMMAND gzip -dc ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "gzip could not read ${IN}")
endif()
