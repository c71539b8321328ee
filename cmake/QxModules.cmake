# How the package's modules are built.
#
# Every deliverable is a shared library or a program under its own name (no
# "lib" prefix, ".so" suffix) in build/bin, found by the others through the
# RUNPATH $ORIGIN. Symbols are hidden and static libraries are kept out of the
# export table, so each module holds its own copy of the utilities' state.

set(QX_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

# The test programs' own sources are compiled for a short build rather than
# fast code (qx_add_test): their long functions of checks cost about three
# times as much at -O2 -g, and the suite runs as fast without optimisation,
# the work being the libraries'. In the default build at -O0 with line
# tables, which keep a failure's stack readable; the sanitizer builds set
# their own.
if(NOT DEFINED QX_TEST_COMPILE_OPTIONS AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  set(QX_TEST_COMPILE_OPTIONS -O0 -g1)
endif()
set(QX_TESTBIN_DIR ${CMAKE_BINARY_DIR}/testbin)
# The folders of the PipeFactory doubles (trace/config_managers/testing),
# which the tests of several folders put first on the library path, those
# configured before the doubles' own folder too.
set(QX_PIPE_FACTORY_DOUBLE_DIR ${QX_TESTBIN_DIR}/pipe_factory_double)
set(QX_PIPE_FACTORY_WITHOUT_FACTORY_DIR ${QX_TESTBIN_DIR}/pipe_factory_without_factory)
set(QX_TEST_EXE_DIR ${CMAKE_BINARY_DIR}/tests)
set(QX_BENCHMARK_DIR ${CMAKE_BINARY_DIR}/benchmarks)

function(_qx_module_rules target output_dir runpath)
  get_target_property(kind ${target} TYPE)
  if(output_dir STREQUAL QX_BIN_DIR)
    # The host's installation tree links every module of build/bin
    # (QxHostInstall.cmake).
    set_property(GLOBAL APPEND PROPERTY QX_HOST_TREE_MODULE_TARGETS ${target})
  endif()
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${output_dir}
    RUNTIME_OUTPUT_DIRECTORY ${output_dir}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${runpath}")
  target_link_options(${target} PRIVATE -Wl,--enable-new-dtags)
  if(kind STREQUAL "SHARED_LIBRARY" OR kind STREQUAL "MODULE_LIBRARY")
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so")
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  elseif(kind STREQUAL "EXECUTABLE" AND QX_SANITIZE MATCHES "address")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/lsan_default_suppressions.cpp)
  endif()
endfunction()

# qx_add_deliverable(<name> SHARED|EXECUTABLE <sources>...)
function(qx_add_deliverable name kind)
  if(kind STREQUAL "SHARED")
    add_library(${name} SHARED ${ARGN})
  elseif(kind STREQUAL "EXECUTABLE")
    add_executable(${name} ${ARGN})
  else()
    message(FATAL_ERROR "qx_add_deliverable(${name}): kind must be SHARED or EXECUTABLE")
  endif()
  _qx_module_rules(${name} ${QX_BIN_DIR} "$ORIGIN")
endfunction()

# qx_add_outside_library(<name> <sources>...): the project's own stand-in for
# an outside library, built under that library's name into build/bin.
function(qx_add_outside_library name)
  add_library(${name} SHARED ${ARGN})
  _qx_module_rules(${name} ${QX_BIN_DIR} "$ORIGIN")
endfunction()

# qx_add_outside_program(<name> <sources>...): the project's own stand-in for
# an outside program (the debugger host's), built into build/bin as an outside
# library is.
function(qx_add_outside_program name)
  add_executable(${name} ${ARGN})
  _qx_module_rules(${name} ${QX_BIN_DIR} "$ORIGIN")
endfunction()

# qx_add_test_module(<name> <sources>...): a shared library that only tests
# load, built into build/testbin.
function(qx_add_test_module name)
  add_library(${name} SHARED ${ARGN})
  _qx_module_rules(${name} ${QX_TESTBIN_DIR} "$ORIGIN:$ORIGIN/../bin")
endfunction()

# qx_add_test_program(<name> <sources>...): a program that tests run and
# developers use by hand, built into build/testbin; not a deliverable.
function(qx_add_test_program name)
  add_executable(${name} ${ARGN})
  _qx_module_rules(${name} ${QX_TESTBIN_DIR} "$ORIGIN:$ORIGIN/../bin")
endfunction()

# qx_add_test(<name> [LIBRARY_PATH_FIRST <folder>] [RESOURCE_LOCK <name>]
# <sources>...): a GoogleTest program registered with CTest. Libraries bind by
# name as in production: build/bin is on LD_LIBRARY_PATH and on the program's
# RUNPATH together with build/testbin. LIBRARY_PATH_FIRST puts a folder before
# them on LD_LIBRARY_PATH, so that a test double found there stands in for a
# library of the same name. RESOURCE_LOCK gives every test of the program
# CTest's lock of that name, so that no two tests holding it run at once
# (rivo_gateway_ports: the gateway's fixed ports 55760 to 55767).
function(qx_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LIBRARY_PATH_FIRST;RESOURCE_LOCK" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  _qx_module_rules(${name} ${QX_TEST_EXE_DIR} "$ORIGIN/../bin:$ORIGIN/../testbin")
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  # A temporary user profile of the program's own (platform/testing).
  target_sources(${name} PRIVATE $<TARGET_OBJECTS:qx_test_profile>)
  # GoogleTest and the standard headers, parsed once (platform/testing).
  target_precompile_headers(${name} REUSE_FROM qx_test_pch)
  target_compile_options(${name} PRIVATE ${QX_TEST_COMPILE_OPTIONS})
  set(library_path ${QX_BIN_DIR})
  if(arg_LIBRARY_PATH_FIRST)
    set(library_path "${arg_LIBRARY_PATH_FIRST}:${library_path}")
  endif()
  if(QX_SANITIZE)
    # The sanitizer runtimes intercept dlopen, so the loader sees the runtime,
    # not the module, as the caller and ignores the module's RUNPATH.
    string(APPEND library_path ":${QX_TESTBIN_DIR}")
  endif()
  set(lock)
  if(arg_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${arg_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    # The lock before ENVIRONMENT_MODIFICATION, whose value is empty outside
    # the sanitizer builds and would take the next word.
    PROPERTIES ENVIRONMENT "LD_LIBRARY_PATH=${library_path}"
               ${lock}
               ENVIRONMENT_MODIFICATION "${QX_SANITIZER_TEST_ENVIRONMENT}")
endfunction()

# qx_add_benchmark(<name> <sources>...): a Google Benchmark program, built by
# the normal build into build/benchmarks and run by hand, never by CTest.
function(qx_add_benchmark name)
  add_executable(${name} ${ARGN})
  _qx_module_rules(${name} ${QX_BENCHMARK_DIR} "$ORIGIN/../bin:$ORIGIN/../testbin")
  target_link_libraries(${name} PRIVATE benchmark::benchmark_main)
endfunction()

# qx_add_data_files(<target> <folder> <file>...): data the installation carries
# beside the modules (databases, target configurations), copied into
# build/bin/<folder> (build/bin itself for ".") whenever the target is built.
function(qx_add_data_files target folder)
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME)
    qx_add_data_file_as(${target} ${folder} ${file} ${name})
  endforeach()
endfunction()

# qx_add_data_file_as(<target> <folder> <file> <name>): one such file, copied
# under another name (one source serving two platforms under their names).
function(qx_add_data_file_as target folder file name)
  set(copy ${QX_BIN_DIR}/${folder}/${name})
  if(folder STREQUAL ".")
    qx_add_host_tree_entry(${name})
  else()
    string(REGEX REPLACE "/.*" "" top ${folder})
    qx_add_host_tree_entry(${top})
  endif()
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${copy}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file}
    COMMENT "Data file ${folder}/${name}")
  target_sources(${target} PRIVATE ${copy})
endfunction()

# qx_add_module_check(<name> <command>...): one CTest check of module files.
# Not in the fuzz build: its modules carry the sanitizer runtime's run path
# and what clang exports that GCC does not, so their layout is the normal
# build's to check.
function(qx_add_module_check name)
  if(NOT QX_BUILD_FUZZERS)
    add_test(NAME ${name} COMMAND ${ARGN})
  endif()
endfunction()

# qx_add_module_checks(<target> <export>... [ALLOWED <name>...]
# [NEEDED_OUTSIDE <file>...]): CTest checks of a deliverable's file: named
# without "lib" and with RUNPATH $ORIGIN, exporting exactly the given names
# (and the platform's process-wide members, where it links the platform
# layer; a program is not checked for exports), and linking no other module
# of the package. ALLOWED names exports
# that may be there or not (type information a checker build emits).
# NEEDED_OUTSIDE names the files of outside libraries (their stand-ins live in
# build/bin) that the deliverable links by design.
function(qx_add_module_checks target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ALLOWED;NEEDED_OUTSIDE")
  set(checks ${PROJECT_SOURCE_DIR}/platform/tests)
  qx_add_module_check(module_layout.${target} ${checks}/check_module_layout.sh $<TARGET_FILE:${target}>)
  # A program exports nothing: its dynamic symbols are the C library's
  # copy-relocated streams and the members its libraries share.
  get_target_property(kind ${target} TYPE)
  if(NOT kind STREQUAL "EXECUTABLE")
    qx_add_module_check(module_exports.${target}
      ${checks}/check_module_exports.sh $<TARGET_FILE:${target}> ${arg_UNPARSED_ARGUMENTS}
              --allowed "Platform::ProcessShared::environmentLock" "Platform::ProcessShared::xercesLock"
                        "Platform::ProcessShared::notes" "Platform::ProcessShared::startedChildren" ${arg_ALLOWED})
  endif()
  set(allowed)
  foreach(library ${arg_NEEDED_OUTSIDE})
    list(APPEND allowed --allow ${library})
  endforeach()
  qx_add_module_check(module_needed.${target}
    ${checks}/check_module_needed.sh $<TARGET_FILE:${target}> ${allowed} ${QX_BIN_DIR} ${QX_TESTBIN_DIR})
endfunction()
