# The debugger host's installation tree.
#
# A host finds the package in its own installation folder: the analysis
# libraries and their data in <root>/wkb_base/probe/analysis/bin, the
# object-file reader in <root>/wkb_base/DbgCore/bin, the disassembler bridge in
# <root>/wkb_base/probe/tpi and the property databases in
# <root>/wkb_base/probe/analysis/xmldb/evx_config. The build lays that tree out
# as relative symbolic links into build/bin, made at configure time, so that
# build/bin stays the one place every module is built into. A module that
# finds the installation from its own path (the web trace service) is built
# into the tree itself and build/bin gets the link instead.

set(QX_HOST_INSTALL_DIR ${QX_BIN_DIR}/host_install)
set(QX_HOST_ANALYSIS_BIN wkb_base/probe/analysis/bin)

# qx_add_host_tree_entry(<name>...): files or folders of build/bin that the
# tree's analysis folder carries (data that is not a module: the modules are
# recorded by _qx_module_rules).
function(qx_add_host_tree_entry)
  set_property(GLOBAL APPEND PROPERTY QX_HOST_TREE_ENTRIES ${ARGN})
endfunction()

# qx_build_into_host_tree(<target>): the shared library is built into the
# tree's analysis folder, and build/bin/<target>.so links to it.
function(qx_build_into_host_tree target)
  set(folder ${QX_HOST_INSTALL_DIR}/${QX_HOST_ANALYSIS_BIN})
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${folder})
  file(MAKE_DIRECTORY ${folder})
  file(RELATIVE_PATH relative ${QX_BIN_DIR} ${folder}/${target}.so)
  file(CREATE_LINK ${relative} ${QX_BIN_DIR}/${target}.so SYMBOLIC)
endfunction()

# qx_add_host_tree(<root> [REPLACE <file> <target>]... [OMIT <file>]...):
# lays out an installation tree under <root>. The main one is
# build/bin/host_install (QX_HOST_INSTALL_DIR); a test makes its own, where
# REPLACE links the name <file> to another target's file and OMIT leaves a
# name out. The links are made once the whole build is configured, so that a
# tree asked for anywhere carries every module.
function(qx_add_host_tree root)
  set(quoted "[[${root}]]")
  foreach(argument IN LISTS ARGN)
    string(APPEND quoted " [[${argument}]]")
  endforeach()
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _qx_make_host_tree ${quoted})")
endfunction()

# The file a module target of the build writes, as its properties say at the
# end of the configuration.
function(_qx_module_file target result)
  get_target_property(kind ${target} TYPE)
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  if(kind STREQUAL "EXECUTABLE")
    get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
    set(${result} ${folder}/${output_name} PARENT_SCOPE)
  else()
    get_target_property(folder ${target} LIBRARY_OUTPUT_DIRECTORY)
    get_target_property(suffix ${target} SUFFIX)
    set(${result} ${folder}/${output_name}${suffix} PARENT_SCOPE)
  endif()
endfunction()

function(_qx_link_in_tree link destination)
  get_filename_component(folder ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(RELATIVE_PATH relative ${folder} ${destination})
  file(CREATE_LINK ${relative} ${link} SYMBOLIC)
endfunction()

function(_qx_make_host_tree root)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "REPLACE;OMIT")
  list(LENGTH arg_REPLACE replace_words)
  math(EXPR odd "${replace_words} % 2")
  if(odd)
    message(FATAL_ERROR "qx_add_host_tree(${root}): REPLACE takes a file name and a target")
  endif()

  # What build/bin holds, by name: the modules built there and the data.
  set(sources)
  get_property(module_targets GLOBAL PROPERTY QX_HOST_TREE_MODULE_TARGETS)
  foreach(target IN LISTS module_targets)
    _qx_module_file(${target} file)
    get_filename_component(folder ${file} DIRECTORY)
    get_filename_component(name ${file} NAME)
    if(folder STREQUAL QX_BIN_DIR)
      set(source_${name} ${file})
      list(APPEND sources ${name})
    elseif(folder STREQUAL "${QX_HOST_INSTALL_DIR}/${QX_HOST_ANALYSIS_BIN}")
      # Built into the main tree; build/bin holds the link.
      set(source_${name} ${QX_BIN_DIR}/${name})
      list(APPEND sources ${name})
      if(root STREQUAL QX_HOST_INSTALL_DIR)
        set(built_${name} ON)
      endif()
    endif()
  endforeach()
  get_property(entries GLOBAL PROPERTY QX_HOST_TREE_ENTRIES)
  foreach(name IN LISTS entries)
    set(source_${name} ${QX_BIN_DIR}/${name})
    list(APPEND sources ${name})
  endforeach()
  list(REMOVE_DUPLICATES sources)

  set(analysis ${root}/${QX_HOST_ANALYSIS_BIN})
  set(links)
  foreach(name IN LISTS sources)
    if(NOT built_${name})
      list(APPEND links ${analysis}/${name})
      set(destination_${analysis}/${name} ${source_${name}})
    endif()
  endforeach()
  foreach(pair "wkb_base/DbgCore/bin/qx_objread.so;qx_objread.so"
               "wkb_base/probe/tpi/capstone_disasm_bridge.so;capstone_disasm_bridge.so"
               "wkb_base/probe/analysis/xmldb/evx_config;property_db")
    list(GET pair 0 place)
    list(GET pair 1 name)
    list(APPEND links ${root}/${place})
    set(destination_${root}/${place} ${QX_BIN_DIR}/${name})
  endforeach()

  while(arg_REPLACE)
    list(POP_FRONT arg_REPLACE name target)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "qx_add_host_tree(${root}): REPLACE ${name} names no target ${target}")
    endif()
    _qx_module_file(${target} file)
    set(replaced OFF)
    foreach(link IN LISTS links)
      get_filename_component(link_name ${link} NAME)
      if(link_name STREQUAL name)
        set(destination_${link} ${file})
        set(replaced ON)
      endif()
    endforeach()
    if(NOT replaced)
      list(APPEND links ${analysis}/${name})
      set(destination_${analysis}/${name} ${file})
    endif()
  endwhile()

  set(made)
  foreach(link IN LISTS links)
    get_filename_component(name ${link} NAME)
    if(NOT name IN_LIST arg_OMIT)
      _qx_link_in_tree(${link} ${destination_${link}})
      list(APPEND made ${link})
    endif()
  endforeach()

  # Links of an earlier configuration that the tree no longer carries.
  file(GLOB_RECURSE present LIST_DIRECTORIES false ${root}/wkb_base/*)
  foreach(file IN LISTS present)
    if(IS_SYMLINK ${file} AND NOT file IN_LIST made)
      file(REMOVE ${file})
    endif()
  endforeach()
endfunction()

# The probe package's layout, build/probe_package: the GDB agent finds the
# board-data library in <root>/common/scanlib, the target-database reader in
# <root>/common/bin and the debugger drivers in <root>/probe/drivers, <root>
# being QXDBGBUNDLE_ROOT or two folders above the loaded scan library. The
# layout is relative symbolic links into build/bin, made at configure time.
set(QX_PROBE_PACKAGE_DIR ${CMAKE_BINARY_DIR}/probe_package)

# qx_add_probe_package_link(<folder> <target>...): links the targets' files
# into <folder> of the probe package, once their properties are final.
function(qx_add_probe_package_link folder)
  foreach(target IN LISTS ARGN)
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _qx_make_probe_package_link [[${folder}]] [[${target}]])")
  endforeach()
endfunction()

function(_qx_make_probe_package_link folder target)
  _qx_module_file(${target} file)
  get_filename_component(name ${file} NAME)
  _qx_link_in_tree(${QX_PROBE_PACKAGE_DIR}/${folder}/${name} ${file})
endfunction()
