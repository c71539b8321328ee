# Developer option: -DQX_SANITIZE=address,undefined or -DQX_SANITIZE=thread.
set(QX_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread)")

if(QX_SANITIZE)
  add_compile_options(-fsanitize=${QX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QX_SANITIZE})
endif()
