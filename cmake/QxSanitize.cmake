# Developer option: -DQX_SANITIZE=address,undefined or -DQX_SANITIZE=thread.
set(QX_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread)")

if(QX_SANITIZE)
  # Instrumented code at -O1 with line tables only, which is all a report's
  # stack needs. At -O2 -g the instrumented build took several times as
  # long.
  foreach(language C CXX)
    set(CMAKE_${language}_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  endforeach()
  # The test programs' own sources (QxModules.cmake) at -O0.
  set(QX_TEST_COMPILE_OPTIONS -O0)
  add_compile_options(-fsanitize=${QX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  # The compiler driver links with --as-needed only when no sanitizer is on;
  # it is asked for here too, so that a module's NEEDED entries (which its
  # module checks read) are those of the normal build. The sanitizer runtimes
  # are linked as needed or not by the driver either way.
  add_link_options(-fsanitize=${QX_SANITIZE} -Wl,--as-needed)
endif()

# How test runs change the environment under the sanitizers. The leak checker
# of this tool chain crashes now and then while it walks the dynamic TLS of
# libraries loaded with dlopen, which every module of the package is; it is
# told not to track those blocks. The error class's data, defined in every
# module that exports the class, is let through the one-definition check
# (asan_suppressions.txt). The thread checker of the same tool chain dies at
# exit in the clean-up of a TLS library the XML parser pulls in, on the
# dynamic TLS lookup it intercepts; it is told not to intercept those either.
# Two of its reports are of designs whose hazard cannot come about
# (tsan_suppressions.txt).
set(QX_SANITIZER_TEST_ENVIRONMENT "")
if(QX_SANITIZE MATCHES "address")
  set(QX_SANITIZER_TEST_ENVIRONMENT
      "ASAN_OPTIONS=set:intercept_tls_get_addr=0:suppressions=${CMAKE_CURRENT_LIST_DIR}/asan_suppressions.txt")
elseif(QX_SANITIZE MATCHES "thread")
  set(QX_SANITIZER_TEST_ENVIRONMENT
      "TSAN_OPTIONS=set:intercept_tls_get_addr=0:suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan_suppressions.txt")
endif()
