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
  # The linker compresses the debug sections of every program and library
  # (zstd: a fifth of a second per test program, and half its size; gdb and
  # addr2line read them as they are).
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,--compress-debug-sections=zstd" PDV_LD_ZSTD)
  if(PDV_LD_ZSTD)
    add_link_options(-Wl,--compress-debug-sections=zstd)
  endif()
elseif(NOT PDV_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "PDV_DEBUG_INFO must be full or lines, not ${PDV_DEBUG_INFO}")
endif()

# moc reads only a target's own headers (the project generates no header),
# so a target's moc step need not wait for the libraries it links: without
# this every library's moc waited for the whole stack below it, a serial chain
# through the build.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Unity builds (PDV_UNITY, on in scripts/test.sh, off by default): the
# sources of each library, test, benchmark and fuzz target are compiled in
# batches of several files per unit, so the Qt, JSON and HTTP headers that
# nearly every file includes are parsed once per batch instead of once per
# file (most of a cold build). A developer's build keeps one unit per file,
# which rebuilds less after an edit. Files that cannot share a unit with
# others (names of their own that collide with another file's) are listed
# in PDV_UNITY_A_PARTE with their folder.
option(PDV_UNITY "Compile each target's sources in batches (unity build)" OFF)
set(PDV_UNITY_LOTE 8 CACHE STRING "Files per unity unit")
set(PDV_UNITY_A_PARTE
  bench/backoffice/bench_cadastros.cpp
  bench/backoffice/bench_etiquetas.cpp
  bench/closing/bench_closing.cpp
  bench/closing_nfce/bench_nfce.cpp
  bench/core/bench_core.cpp
  bench/pedidos/bench_pedidos.cpp
  bench/pix/bench_pix_fechamento.cpp
  bench/receivables/bench_receber.cpp
  bench/restaurante/bench_restaurante.cpp
  bench/sale/bench_caixa.cpp
  bench/sale/bench_sale.cpp
  bench/sat/bench_sat_fechamento.cpp
  bench/tef/bench_tef_servicos.cpp
  bench/tef/bench_tef_txt.cpp
  src/backoffice/uCadProduto.cpp
  src/backoffice/uConsultaGTIN.cpp
  src/backoffice/uEtiquetasTela.cpp
  src/backoffice/uProdutoCardex.cpp
  src/closing/PixFechamento.cpp
  src/closing/uDmNFe.Sat.cpp
  src/closing/uFechaVenda.DAV.cpp
  src/closing/uFechaVenda.Pedido.cpp
  src/closing/uRegistroFiscal.cpp
  src/core/schema/Privilegios.cpp
  src/core/schema/TabelasCadastros.cpp
  src/core/schema/TabelasCadastrosListas.cpp
  src/core/schema/TabelasCaixa.cpp
  src/core/schema/TabelasCobranca.cpp
  src/core/schema/TabelasCore.cpp
  src/core/schema/TabelasDados.cpp
  src/core/schema/TabelasEstoque.cpp
  src/core/schema/TabelasFechamento.cpp
  src/core/schema/TabelasFoneDelivery.cpp
  src/core/schema/TabelasItemVenda.cpp
  src/core/schema/TabelasManutencao.cpp
  src/core/schema/TabelasNumeracao.cpp
  src/core/schema/TabelasNFCe.cpp
  src/core/schema/TabelasPedidos.cpp
  src/core/schema/TabelasPesquisaProduto.cpp
  src/core/schema/TabelasPix.cpp
  src/core/schema/TabelasProdutoServicos.cpp
  src/core/schema/TabelasReceber.cpp
  src/core/schema/TabelasRestaurante.cpp
  src/core/schema/TabelasSat.cpp
  src/core/schema/TabelasServicos.cpp
  src/core/schema/TabelasSuperTEF.cpp
  src/core/schema/TabelasVenda.cpp
  src/core/schema/TabelasVendaDialogos.cpp
  src/dfe/KitDFeSSL.cpp
  src/dfe/KitDFeXsLibXml2.cpp
  src/nfe_componente/KitNFe.IniJson.cpp
  src/nfe_componente/KitNFeNotasFiscais.cpp
  src/nfe_componente/KitNFeWebServices.Eventos.cpp
  src/nfe_componente/KitNFeWebServices.cpp
  src/nfe/KitNFe.XmlWriter.cpp
  src/pedidos/Importacao.cpp
  src/pedidos/PedidoVenda.cpp
  src/peripherals/fiscal_pages/KitNFeDANFeRL.cpp
  src/peripherals/fiscal_printouts/KitNFeDANFEClass.cpp
  src/peripherals/fiscal_printouts/KitSATExtratoESCPOS.cpp
  src/peripherals/posprinter/KitPosCheque.cpp
  src/peripherals/posprinter/udmImpressao.Dados.cpp
  src/peripherals/scale/KitBALTextoCurto.cpp
  src/pix/api/KitPIXEndPointsRec.cpp
  src/pix/schemas/KitPIXBase.cpp
  src/pix/schemas/KitPIXSchemasCob.cpp
  src/pix/schemas/KitPIXSchemasCobR.cpp
  src/pix/schemas/KitPIXSchemasConsultas.cpp
  src/pix/schemas/KitPIXSchemasPix.cpp
  src/pix/schemas/KitPIXSchemasRec.cpp
  src/pix/telas/uGeradorVadevIde.cpp
  src/platform/boleto/KitBoleto.Bancos.cpp
  src/platform/boleto/KitBoleto.Pdf.cpp
  src/platform/db/LeituraContinua.cpp
  src/platform/net/HttpClient.cpp
  src/receivables/Receber.cpp
  src/receivables/Udados.Boleto.cpp
  src/receivables/uBaixaReceber.cpp
  src/receivables/uBaixaReceberLote.cpp
  src/receivables/uCadReceber.cpp
  src/sale/uPDV.cpp
  src/sat/KitIntegrador.cpp
  src/sat/pcnCFeIni.cpp
  src/sat/pcnCFeW.cpp
  src/sat/pcnVFPe.cpp
  src/tef/front/ServicoCartao.cpp
  src/tef/adapters/aditum/KitTEFRespAditum.cpp
  src/tef/adapters/clisitef/KitTEFAPICliSiTef.cpp
  src/tef/adapters/directpin/KitTEFDirectPinAPI.cpp
  src/tef/adapters/elgin/KitTEFElgin.cpp
  src/tef/adapters/paygoweb/KitTEFAPIPayGoWeb.cpp
  src/tef/adapters/paygoweb/KitTEFPGWebAPI.cpp
  src/tef/adapters/paykit/KitTEFAPIPayKit.cpp
  src/tef/adapters/paykit/KitTEFPayKitAPI.cpp
  src/tef/adapters/tpag/KitTEFTPagAPI.cpp
  src/tef/cloud/UfrmSelecaoPOS.cpp
  src/tef/frObtemCampo.cpp
  tests/backoffice/etiquetas_test.cpp
  tests/backoffice/servicos_produto_test.cpp
  tests/closing/caminho_dinheiro_pix_test.cpp
  tests/closing/nfce_email_test.cpp
  tests/closing/nfce_estoque_fiscal_test.cpp
  tests/closing/nfce_eventos_test.cpp
  tests/closing/nfce_pagina_test.cpp
  tests/closing/nfce_venda_concluida_test.cpp
  tests/core/consultas_test.cpp
  tests/core/resposta_cnpj_test.cpp
  tests/core/senha_usuario_test.cpp
  tests/dfe/nfe_ini_json_test.cpp
  tests/dfe/qrcode_test.cpp
  tests/dfe/regras_negocio_test.cpp
  tests/dfe/tabela_servicos_test.cpp
  tests/nfe/conversao_nfe_test.cpp
  tests/pedidos/movimento_manual_test.cpp
  tests/pedidos/pedido_venda_test.cpp
  tests/pedidos/relatorios_historico_test.cpp
  tests/peripherals/fiscal_printouts/danfe_builders_test.cpp
  tests/peripherals/scale/parse_balanca_test.cpp
  tests/platform/boleto/boleto_test.cpp
  tests/receivables/receber_tela_test.cpp
  tests/sale/balanca_tela_test.cpp
  tests/sale/venda_test.cpp
  tests/tef/elgin_test.cpp
  tests/tef/respostas_test.cpp
  tests/tef/scope_test.cpp
)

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
  # At the end of the folder, when sources added after the target are there too.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL pdv_unity_a_parte ${target})")
endfunction()

function(pdv_unity_a_parte target)
  get_target_property(fontes ${target} SOURCES)
  foreach(f IN LISTS fontes)
    get_filename_component(caminho "${f}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${caminho})
    if(rel IN_LIST PDV_UNITY_A_PARTE)
      set_source_files_properties(${f} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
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
  pdv_unity(pdv_${name})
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
  # g++ 12 at -O2 warns inside libstdc++'s memcpy on a string built as
  # std::string(literal) + "literal", which the tests do everywhere: a false
  # positive of that version (gone in g++ 13), given as -Warray-bounds or,
  # with that off, as -Wstringop-overflow/-overread. The program's own code
  # keeps all three.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
  pdv_test_pch(${name})
  pdv_unity(${name})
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
  set(driver ${CMAKE_SOURCE_DIR}/tests/support/FuzzReplay.cpp)
  add_executable(${name} ${A_SOURCES} ${driver})
  set_source_files_properties(${driver} TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${PDV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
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
