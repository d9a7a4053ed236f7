# tovaly_embed_qrc(<target> QRC <file.qrc> [DEPENDS <files or targets>...])
#
# An object library <target> that carries the resources of <file.qrc> (uncompressed) inside the
# executable that links it and registers them before main runs. The data goes in as one binary
# resource file included by the assembler, so large libraries cost no C++ compile time. Link
# <target> into the executable itself: objects of an object library reach only direct consumers.
include_guard(GLOBAL)

function(tovaly_embed_qrc target)
  cmake_parse_arguments(E "" "QRC" "DEPENDS" ${ARGN})
  set(rcc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rcc)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_data.cpp)
  add_custom_command(
    OUTPUT ${rcc}
    COMMAND Qt6::rcc --binary --no-compress ${E_QRC} -o ${rcc}
    DEPENDS ${E_QRC} ${E_DEPENDS}
    COMMENT "Packing the resources of ${target}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DRCC=${rcc} -DSOURCE=${source} -DSYMBOL=tovaly_rcc_${target}
            -DTEMPLATE=${CMAKE_SOURCE_DIR}/lessons/embedded_data.cpp.in -P ${CMAKE_SOURCE_DIR}/lessons/embed_source.cmake
    DEPENDS ${rcc} ${CMAKE_SOURCE_DIR}/lessons/embedded_data.cpp.in ${CMAKE_SOURCE_DIR}/lessons/embed_source.cmake
    VERBATIM)
  add_library(${target} OBJECT ${source})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${target} PUBLIC Qt6::Core)
endfunction()
