# Compile through ccache when it is installed. The base directory is the source
# root so that a clean clone in another folder still hits the cache; the
# working directory is left out of the hash for the same reason (debug info).
# The test programs' precompiled header is cached too: ccache needs to be told
# that the header's macros and the time macros may be taken as they are.
find_program(QX_CCACHE ccache)
if(QX_CCACHE)
  set(qx_launcher ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros ${QX_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${qx_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${qx_launcher})
endif()
