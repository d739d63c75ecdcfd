# The code is built in layers, one library per folder of src/, each using only the layers
# below it:
#   base <- wad <- texture <- inputs;  tdt <- base;  zov_pre and zov_tdt on top.
# A layer's headers are included as "FOLDER/name.h". Each library makes only its own
# folder visible to what links it (through a link to the folder in the build tree), so
# an include of a layer that is not linked below fails to compile instead of running
# back up.

# zov_layer(TARGET FOLDER [LINKS lib...] SOURCES src...)
function(zov_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 layer "" "" "LINKS;SOURCES")
  add_library(${target} STATIC ${layer_SOURCES})
  set(visible ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${visible})
  if(NOT EXISTS ${visible}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${visible}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${visible})
  if(layer_LINKS)
    target_link_libraries(${target} PUBLIC ${layer_LINKS})
  endif()
endfunction()
