# Developer option: -DQX_BUILD_FUZZERS=ON builds the libFuzzer targets. It
# needs clang and the address and undefined-behaviour sanitizers:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
#       -DQX_SANITIZE=address,undefined -DQX_BUILD_FUZZERS=ON
#   cmake --build build-fuzz --target fuzzers
#   ctest --test-dir build-fuzz -L fuzz
option(QX_BUILD_FUZZERS "Build the libFuzzer targets (clang, with QX_SANITIZE=address,undefined)" OFF)

if(QX_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QX_BUILD_FUZZERS needs clang (CC=clang CXX=clang++)")
  endif()
  if(NOT QX_SANITIZE MATCHES "address")
    message(FATAL_ERROR "QX_BUILD_FUZZERS needs -DQX_SANITIZE=address,undefined")
  endif()
  # Every library gets the coverage edges the fuzzers steer by.
  add_compile_options(-fsanitize=fuzzer-no-link)
  # The libraries are linked with no undefined symbol, so each needs the
  # sanitizer runtime itself: the shared one, found where clang keeps it.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                  OUTPUT_VARIABLE qx_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(qx_sanitizer_runtime_dir ${qx_asan_runtime} DIRECTORY)
  add_link_options(-shared-libsan -Wl,-rpath,${qx_sanitizer_runtime_dir})
  # The programs' NEEDED entries name the C++ library before the runtime,
  # which then does not come first; the runtime is told that it need not.
  # The leak checker's suppressions (lsan_default_suppressions.cpp) match a
  # leak by the frames of its allocation, which the fast unwinder does not
  # see through the C++ library's operator new: allocations are unwound in
  # full.
  set(QX_FUZZ_TEST_ENVIRONMENT
      "${QX_SANITIZER_TEST_ENVIRONMENT}:verify_asan_link_order=0:fast_unwind_on_malloc=0")
  add_custom_target(fuzzers)
endif()

# qx_add_fuzzer(<name> <source>... [SEEDS <folder>]): a libFuzzer program in
# build/tests and a CTest test of label "fuzz" that fuzzes it for a minute,
# from the seeds (only read) and the corpus it keeps in the build folder;
# nothing without QX_BUILD_FUZZERS. Link what it needs to the target
# `<name>` inside `if(TARGET <name>)`.
function(qx_add_fuzzer name)
  if(NOT QX_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(arg "" "SEEDS" "" ${ARGN})
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  # As the test programs: the run path and the leak checker's suppressions.
  _qx_module_rules(${name} ${QX_TEST_EXE_DIR} "$ORIGIN/../bin:$ORIGIN/../testbin")
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=60 -timeout=20 -rss_limit_mb=2048 ${corpus} ${arg_SEEDS})
  # The sanitizer's dlopen interceptor hides the program's RUNPATH from the
  # loader: the libraries a fuzzer binds by name are found on the path.
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 180
                       ENVIRONMENT "LD_LIBRARY_PATH=${QX_BIN_DIR}:${QX_TESTBIN_DIR}"
                       ENVIRONMENT_MODIFICATION "${QX_FUZZ_TEST_ENVIRONMENT}")
endfunction()
