# Fails when a program is linked with a shared library it must do without: proves that a test of a lower
# layer links none of the desktop, sound or speech libraries of the layers above it.
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<file> -DFORBIDDEN=<regex> -P check-linked-libraries.cmake
foreach(variable OBJDUMP PROGRAM FORBIDDEN)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check-linked-libraries: ${variable} is not set")
  endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "check-linked-libraries: ${OBJDUMP} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed_lines "${headers}")
if(NOT needed_lines)
  message(FATAL_ERROR "check-linked-libraries: ${PROGRAM} lists no shared library at all")
endif()

set(forbidden_found "")
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE "NEEDED +" "" library "${line}")
  if(library MATCHES "${FORBIDDEN}")
    list(APPEND forbidden_found "${library}")
  endif()
endforeach()
if(forbidden_found)
  list(JOIN forbidden_found ", " forbidden_text)
  message(FATAL_ERROR "${PROGRAM} links ${forbidden_text}: a library it uses links a layer it should not")
endif()
