# Formatting is the tool's job: every C++ file of the tree must be as
# clang-format (the root .clang-format) writes it
# (cmake -DROOT=<source> -DCLANG_FORMAT=<program> -P this).
cmake_minimum_required(VERSION 3.25)
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format not found")
endif()
set(files "")
foreach(folder Platform Engine Host Game tests bench tools)
  file(GLOB_RECURSE found ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  list(APPEND files ${found})
endforeach()
list(FILTER files EXCLUDE REGEX "/fuzz/corpus/")
execute_process(
  COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
  WORKING_DIRECTORY ${ROOT}
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message("${errors}")
  message(FATAL_ERROR "files differ from clang-format's layout")
endif()
list(LENGTH files count)
message("format: ${count} files as clang-format writes them")
