# Version text and build id for the log's launch header, read from the project
# version and the revision at configure time.
execute_process(
  COMMAND git rev-parse --short HEAD
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  OUTPUT_VARIABLE KAVRO_BUILD_ID
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET)
if(NOT KAVRO_BUILD_ID)
  set(KAVRO_BUILD_ID "unknown")
endif()
set(info "${CMAKE_BINARY_DIR}/generated/KavroBuildInfo.h")
file(WRITE "${info}.in"
  "#pragma once\n"
  "#define KAVRO_VERSION_TEXT \"@PROJECT_VERSION@\"\n"
  "#define KAVRO_BETA_NUMBER @KAVRO_BETA@\n"
  "#define KAVRO_BUILD_ID \"@KAVRO_BUILD_ID@\"\n")
configure_file("${info}.in" "${info}" @ONLY)
target_include_directories(kavro_support PRIVATE "${CMAKE_BINARY_DIR}/generated")
