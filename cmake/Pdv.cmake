# Helpers shared by every library, test and benchmark of the program.

# -Wmissing-field-initializers is off: g++ 12 gives it for every C++20
# designated initialiser that leaves members to their defaults (the schema
# tables and most option structs are written that way), a hundred warnings
# that would hide a new one; g++ 14 no longer warns there.
set(PDV_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# Debug information of the optimised builds. A developer's build keeps full
# information (-g); the CI run (scripts/test.sh) asks for line tables only
# (-g1: file, line and function of every frame, enough for a backtrace), which
# takes about a fifth off the compile time of a heavy unit and three quarters
# off the size of its object file.
set(PDV_DEBUG_INFO "full" CACHE STRING "Debug information: full (-g) or lines (-g1)")
set_property(CACHE PDV_DEBUG_INFO PROPERTY STRINGS full lines)
if(PDV_DEBUG_INFO STREQUAL "lines")
  foreach(lang C CXX)
    foreach(cfg DEBUG RELWITHDEBINFO)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_${cfg} "${CMAKE_${lang}_FLAGS_${cfg}}")
    endforeach()
  endforeach()
elseif(NOT PDV_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "PDV_DEBUG_INFO must be full or lines, not ${PDV_DEBUG_INFO}")
endif()

# pdv_library(name [DIR dir] [DEPS targets...] [QT])
# Builds every .cpp under DIR (default: the current source dir) into a static
# library named pdv_<name>. QT switches AUTOMOC/AUTORCC on.
function(pdv_library name)
  cmake_parse_arguments(A "QT" "DIR" "DEPS;SOURCES" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.qrc)
  endif()
  add_library(pdv_${name} STATIC ${srcs})
  target_include_directories(pdv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(pdv_${name} PRIVATE ${PDV_WARNINGS})
  target_link_libraries(pdv_${name} PUBLIC ${A_DEPS})
  if(A_QT)
    set_target_properties(pdv_${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
endfunction()

# The test framework's headers (GoogleTest and GoogleMock with the standard
# headers they pull) precompiled once and reused by every test: in a cold
# build that takes a tenth to a quarter off a test unit. Off by default:
# ccache does not cache a unit that uses a precompiled header unless told to
# be sloppy about it (scripts/test.sh turns both on for the cold CI build).
option(PDV_PCH "Precompile the test framework's headers once for all tests" OFF)

function(pdv_test_pch target)
  if(NOT PDV_PCH)
    return()
  endif()
  if(NOT TARGET pdv_test_pch)
    set(src ${CMAKE_BINARY_DIR}/pdv_test_pch.cpp)
    if(NOT EXISTS ${src})
      file(WRITE ${src} "// The unit the tests' precompiled header is made from.\n")
    endif()
    add_library(pdv_test_pch STATIC ${src})
    target_link_libraries(pdv_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(pdv_test_pch PRIVATE ${PDV_WARNINGS} -fPIC)
    target_precompile_headers(pdv_test_pch PRIVATE <functional> <map> <memory> <string> <vector>
                              <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  # A precompiled header is only used by a unit compiled with the same code
  # model; most tests get -fPIC from Qt, the others get it here.
  target_compile_options(${target} PRIVATE -fPIC)
  target_precompile_headers(${target} REUSE_FROM pdv_test_pch)
endfunction()

# pdv_test(name SOURCES files... DEPS targets... [QT] [LABELS l...] [SERIAL])
# One GoogleTest binary, registered as ONE CTest test: database tests start the
# embedded Firebird engine once per binary, which does not parallelise well.
# QT gives the binary a main() that creates a headless QApplication.
function(pdv_test name)
  cmake_parse_arguments(A "QT;SERIAL" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${PDV_WARNINGS})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE pdv_test_qt_main ${A_DEPS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest_main GTest::gmock)
  endif()
  target_compile_definitions(${name} PRIVATE
    PDV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PDV_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared"
    PDV_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set(env "QT_QPA_PLATFORM=offscreen" "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg" "LC_ALL=C.UTF-8")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(A_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
  if(A_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
  pdv_test_pch(${name})
endfunction()

# pdv_bench(name SOURCES files... DEPS targets...)
function(pdv_bench name)
  cmake_parse_arguments(A "QT" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_compile_definitions(${name} PRIVATE
    PDV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PDV_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared")
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# pdv_fuzz(name SOURCES files... DEPS targets...)
# A libFuzzer target, built only with -DPDV_FUZZ=ON in a clang build of its own
# (CMAKE_CXX_COMPILER=clang++, CMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link).
# Run: ./name -max_total_time=300 <corpus folder>
function(pdv_fuzz name)
  if(NOT PDV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  # The list scripts/fuzz.sh builds and runs: the target and the folder of
  # its first source, where its seed corpus lives.
  list(GET A_SOURCES 0 primeira)
  get_filename_component(pasta ${primeira} DIRECTORY)
  get_filename_component(pasta "${pasta}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY PDV_FUZZ_ALVOS "${name} ${pasta}")
endfunction()
