# Renders a manual page as plain text with CR LF line ends, for the Windows .zip.
#   cmake -DGROFF=groff -DINPUT=docs/zov_pre.1 -DOUTPUT=zov_pre.txt -P cmake/render_manual.cmake
# -P-cbou: no escape sequences and no overstriking (bold and underline by backspaces).
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-cbou ${INPUT}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff could not render ${INPUT}: ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
