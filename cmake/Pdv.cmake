# Helpers shared by every library, test and benchmark of the program.

# -Wmissing-field-initializers is off: g++ 12 gives it for every C++20
# designated initialiser that leaves members to their defaults (the schema
# tables and most option structs are written that way), a hundred warnings
# that would hide a new one; g++ 14 no longer warns there.
set(PDV_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# The linker: lld where it is installed (scripts/install-deps.sh installs
# it), which links a test program in a fifth of the CPU time of GNU ld; the
# build links some two hundred programs against the same static libraries.
include(CheckLinkerFlag)
option(PDV_LLD "Link with lld when it is installed" ON)
if(PDV_LLD)
  check_linker_flag(CXX "-fuse-ld=lld" PDV_LD_LLD)
  if(PDV_LD_LLD)
    set(PDV_LD -fuse-ld=lld)
    add_link_options(${PDV_LD})
  endif()
endif()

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
  # The linker compresses the debug sections of every program and library
  # (half their size; gdb and addr2line read them as they are): zstd where
  # the linker has it, else zlib (lld 14).
  foreach(formato zstd zlib)
    # (tried with the linker chosen above)
    check_linker_flag(CXX "${PDV_LD};-Wl,--compress-debug-sections=${formato}" PDV_LD_COMPRIME_${formato})
    if(PDV_LD_COMPRIME_${formato})
      add_link_options(-Wl,--compress-debug-sections=${formato})
      break()
    endif()
  endforeach()
elseif(NOT PDV_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "PDV_DEBUG_INFO must be full or lines, not ${PDV_DEBUG_INFO}")
endif()

# moc reads only a target's own headers (the project generates no header),
# so a target's moc step need not wait for the libraries it links: without
# this every library's moc waited for the whole stack below it, a serial chain
# through the build.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Unity builds (PDV_UNITY, on in scripts/build.sh and scripts/test.sh; a
# bare cmake keeps one unit per file): the sources of each library, test,
# benchmark and fuzz target are compiled in batches of several files per
# unit, so the Qt, JSON and HTTP headers that nearly every file includes are
# parsed once per batch instead of once per file (most of a cold build).
# Every file shares a unit: a name of its
# own (an anonymous namespace's helper, a using-directive) must not collide
# with another file's of the same target, so each helper has one home or a
# name of its own.
option(PDV_UNITY "Compile each target's sources in batches (unity build)" OFF)
set(PDV_UNITY_LOTE 8 CACHE STRING "Files per unity unit")
function(pdv_unity target)
  if(NOT PDV_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PDV_UNITY_LOTE})
  # In a unity unit every source is an included file, and g++ warns about
  # a class of an included file whose base lives in an anonymous namespace:
  # the usual test fixture of a .cpp. Its own unit gives no such warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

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
  pdv_pch(pdv_${name})
  pdv_unity(pdv_${name})
endfunction()

# Precompiled headers (PDV_PCH, on in scripts/build.sh and scripts/test.sh):
# the standard, JSON and Qt headers that most files include are parsed once
# per build instead of once per unit: in a cold build that takes about half
# off a test's unit and up to a fifth off a library's (whose time goes mostly
# to its own code). There are four: for libraries, benchmarks and fuzz targets, and
# for tests (the test framework's headers added), each with the Qt headers
# for a target that uses Qt and without them for one that does not (Qt's
# keyword macros, emit and the like, are no business of a target without
# Qt). Off by default: ccache caches a unit that uses a precompiled header
# only when told to be sloppy about it (the scripts do).
option(PDV_PCH "Precompile the common headers once for all targets" OFF)
set(PDV_PCH_PADRAO
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <stdexcept>
  <string> <string_view> <thread> <unordered_map> <utility> <vector>
  <nlohmann/json.hpp>)
# Qt's headers read no module macro (QT_WIDGETS_LIB and the like), so one
# header serves targets that link different Qt modules; QtTest reads them
# and stays out.
set(PDV_PCH_QT
  <QApplication> <QCheckBox> <QComboBox> <QDate> <QDateTime> <QDialog> <QDir> <QElapsedTimer>
  <QFile> <QFileInfo> <QFormLayout> <QGroupBox> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel>
  <QLineEdit> <QPushButton> <QString> <QStringList> <QTableWidget> <QTemporaryDir> <QTime> <QTimer>
  <QVBoxLayout> <QVariant> <QWidget>)

# Whether a target uses Qt: a Qt module among the libraries it links, itself
# or through the public dependencies of those it links.
function(pdv_usa_qt alvo saida)
  set(fila ${alvo})
  set(vistos "")
  set(qt OFF)
  while(fila)
    list(POP_FRONT fila t)
    if(t IN_LIST vistos)
      continue()
    endif()
    list(APPEND vistos ${t})
    if(t MATCHES "^Qt6::")
      set(qt ON)
      break()
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(importado ${t} IMPORTED)
    if(importado)
      continue()
    endif()
    if(t STREQUAL alvo)
      get_target_property(libs ${t} LINK_LIBRARIES)
    else()
      get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(l IN LISTS libs)
      if(l AND NOT l MATCHES "^\\$<")
        list(APPEND fila ${l})
      endif()
    endforeach()
  endwhile()
  set(${saida} ${qt} PARENT_SCOPE)
endfunction()

# The target a precompiled header is made from: an empty unit (with QT, one
# that sees the Qt headers without linking Qt). g++ refuses a precompiled
# header made with a macro the unit lacks (QT_WIDGETS_LIB in a unit without
# Qt Widgets), so it is made with no module macro, and every Qt target that
# uses it gets QT_NO_DEBUG as Qt gives it (optimised builds), the one Qt
# macro the headers read.
function(pdv_pch_alvo nome)
  cmake_parse_arguments(A "QT" "" "CABECALHOS;DEPS" ${ARGN})
  set(src ${CMAKE_BINARY_DIR}/${nome}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// The unit a precompiled header is made from.\n")
  endif()
  add_library(${nome} STATIC ${src})
  if(A_QT)
    foreach(qt Platform Core Gui Widgets)
      target_include_directories(${nome} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::${qt},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_compile_definitions(${nome} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  endif()
  target_link_libraries(${nome} PRIVATE nlohmann_json::nlohmann_json ${A_DEPS})
  target_compile_options(${nome} PRIVATE ${PDV_WARNINGS} -fPIC)
  target_precompile_headers(${nome} PRIVATE ${A_CABECALHOS})
  set_target_properties(${nome} PROPERTIES UNITY_BUILD OFF)
endfunction()

# pdv_pch(target [TESTS]): the target reuses its shared precompiled header
# (TESTS: a test's).
function(pdv_pch target)
  cmake_parse_arguments(A "TESTS" "" "" ${ARGN})
  if(NOT PDV_PCH OR PDV_FUZZ)
    return()
  endif()
  set(cabecalhos ${PDV_PCH_PADRAO})
  set(deps "")
  set(origem pdv_pch)
  if(A_TESTS)
    list(APPEND cabecalhos <gtest/gtest.h> <gmock/gmock.h>)
    set(deps GTest::gtest GTest::gmock)
    set(origem pdv_test_pch)
  endif()
  pdv_usa_qt(${target} qt)
  if(qt)
    list(APPEND cabecalhos ${PDV_PCH_QT})
    set(origem ${origem}_qt)
    target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  else()
    set(qt "")
  endif()
  if(NOT TARGET ${origem})
    if(qt)
      pdv_pch_alvo(${origem} QT CABECALHOS ${cabecalhos} DEPS ${deps})
    else()
      pdv_pch_alvo(${origem} CABECALHOS ${cabecalhos} DEPS ${deps})
    endif()
  endif()
  # A precompiled header is only used by a unit compiled with the same code
  # model (Qt gives most targets -fPIC, the others get it here), and a unit
  # that cannot use it is a warning, not a silently slower build.
  target_compile_options(${target} PRIVATE -fPIC -Winvalid-pch)
  target_precompile_headers(${target} REUSE_FROM ${origem})
  # The unit of moc's output of a test or benchmark is nearly always empty
  # (its classes are in its .cpp files, moc's output included there): loading
  # the precompiled header would cost it more than it saves.
  get_target_property(tipo ${target} TYPE)
  if(tipo STREQUAL "EXECUTABLE")
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# g++ 12 at -O2 warns inside libstdc++'s memcpy on a string built as
# std::string(literal) + "literal", which the tests and benchmarks do
# everywhere: a false positive of that version (gone in g++ 13), given as
# -Warray-bounds or, with that off, as -Wstringop-overflow/-overread (with
# the precompiled header too in units that gave none without it). The
# program's own code keeps all three.
function(pdv_sem_falso_positivo_concatenacao target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# pdv_test(name SOURCES files... DEPS targets... [QT] [LABELS l...] [SERIAL])
# One GoogleTest binary, registered as ONE CTest test: database tests start the
# embedded Firebird engine once per binary, which does not parallelise well.
# QT gives the binary a main() that creates a headless QApplication.
# The suites whose cases talk to the run's Firebird server. A test binary
# that holds some (SERVIDOR) is two CTest tests: NAME runs the rest, and
# NAME_servidor runs these, reported as skipped where no server was started
# (a run that requires one, CI's, fails them instead).
set(PDV_SUITES_SERVIDOR
    "FirebirdServer*.*:CamadaServidor.*:TotaisReceberServidor.*:RestauranteServidor.*:CaixaServidor.*:PapeisNoServidor.*:DiaNoServidor.*:LojaDoPdvBanco.*:PdvBanco.*")

function(pdv_test name)
  cmake_parse_arguments(A "QT;SERIAL;SERVIDOR" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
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
  set(tests ${name})
  if(A_SERVIDOR)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no "--gtest_filter=-${PDV_SUITES_SERVIDOR}")
    add_test(NAME ${name}_servidor COMMAND ${name} --gtest_color=no "--gtest_filter=${PDV_SUITES_SERVIDOR}")
    set_tests_properties(${name}_servidor PROPERTIES SKIP_REGULAR_EXPRESSION "PDV_TEST_FB_SERVER not set")
    list(APPEND tests ${name}_servidor)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg" "LC_ALL=C.UTF-8")
  set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${env}" WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(A_TIMEOUT)
    set_tests_properties(${tests} PROPERTIES TIMEOUT ${A_TIMEOUT})
  else()
    set_tests_properties(${tests} PROPERTIES TIMEOUT 600)
  endif()
  if(A_LABELS)
    set_tests_properties(${tests} PROPERTIES LABELS "${A_LABELS}")
  endif()
  if(A_SERIAL)
    set_tests_properties(${tests} PROPERTIES RUN_SERIAL TRUE)
  endif()
  pdv_sem_falso_positivo_concatenacao(${name})
  pdv_pch(${name} TESTS)
  pdv_unity(${name})
endfunction()

# pdv_no_servidor(name binary filter)
# The GoogleTest binary `binary` (a pdv_test of this folder) again, its
# database fixtures on the run's Firebird server under a terminal's login
# (tests/scripts/no_servidor.sh): skipped without a server, failed without
# one under CI. `filter` is the --gtest_filter of the cases that run there.
# It shares the folder locks of the binary's own test.
function(pdv_no_servidor name binary filter)
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/no_servidor.sh $<TARGET_FILE:${binary}>
                                --gtest_color=no --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg;LC_ALL=C.UTF-8")
  if(TEST ${binary})
    get_test_property(${binary} RESOURCE_LOCK trava)
    if(trava)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${trava}")
    endif()
  endif()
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
  pdv_sem_falso_positivo_concatenacao(${name})
  pdv_pch(${name})
  pdv_unity(${name})
endfunction()

# The seed corpus of a fuzz target: the folders fuzz_corpus_<x> and fuzz_<x>
# beside its first source whose <x> is the longest part of the target's name
# (both when both exist), else that folder's fuzz_corpus, else none.
function(pdv_fuzz_corpus name pasta out)
  file(GLOB candidatas LIST_DIRECTORIES true CONFIGURE_DEPENDS ${pasta}/fuzz_*)
  set(melhor "")
  set(escolhidas "")
  foreach(d IN LISTS candidatas)
    if(NOT IS_DIRECTORY ${d})
      continue()
    endif()
    get_filename_component(base ${d} NAME)
    string(REGEX REPLACE "^fuzz_(corpus_)?" "" parte ${base})
    if(base STREQUAL "fuzz_corpus")
      continue()
    endif()
    string(FIND "${name}" "${parte}" pos)
    if(pos LESS 0)
      continue()
    endif()
    string(LENGTH "${parte}" n)
    string(LENGTH "${melhor}" m)
    if(n GREATER m)
      set(melhor ${parte})
      set(escolhidas ${d})
    elseif(n EQUAL m)
      list(APPEND escolhidas ${d})
    endif()
  endforeach()
  if(NOT escolhidas AND IS_DIRECTORY ${pasta}/fuzz_corpus)
    set(escolhidas ${pasta}/fuzz_corpus)
  endif()
  set(${out} "${escolhidas}" PARENT_SCOPE)
endfunction()

# pdv_fuzz(name SOURCES files... DEPS targets...)
# A fuzz target's LLVMFuzzerTestOneInput. In the clang build of its own
# (-DPDV_FUZZ=ON, scripts/fuzz.sh) it is a libFuzzer target, built with
# ASan and mutated from its seed corpus. In the ordinary build it is linked
# with a small driver that feeds it every seed input once, and that replay is
# a test: a target that stops building, or that crashes or throws on one of
# its seeds, fails the test run without a second build.
function(pdv_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  list(GET A_SOURCES 0 primeira)
  get_filename_component(pasta ${primeira} DIRECTORY)
  get_filename_component(pasta "${pasta}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  pdv_fuzz_corpus(${name} ${pasta} corpus)
  if(PDV_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
    # The list scripts/fuzz.sh builds and runs: the target and its seed folders.
    list(JOIN corpus " " pastas)
    set_property(GLOBAL APPEND PROPERTY PDV_FUZZ_ALVOS "${name} ${pastas}")
    return()
  endif()
  # The driver (its main) is compiled once, a library every target links.
  if(NOT TARGET pdv_fuzz_replay)
    add_library(pdv_fuzz_replay STATIC ${CMAKE_SOURCE_DIR}/tests/support/FuzzReplay.cpp)
    target_compile_options(pdv_fuzz_replay PRIVATE ${PDV_WARNINGS})
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${PDV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} pdv_fuzz_replay)
  pdv_pch(${name})
  pdv_unity(${name})
  # Run in a folder of its own: a target may leave files where it runs.
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}.run)
  add_test(NAME ${name} COMMAND ${name} ${corpus})
  # No sanitizer here (that is the clang build's); glibc's heap still aborts
  # on a double or corrupt free, and MALLOC_PERTURB_ fills fresh and freed
  # blocks with a pattern, so a read of memory never written or already
  # freed sees garbage instead of a lucky zero.
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}.run
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg;LC_ALL=C.UTF-8;MALLOC_PERTURB_=165")
endfunction()
