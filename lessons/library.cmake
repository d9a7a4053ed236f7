# The sample lesson library: 292 lesson movies (SWF 6, CWS) compiled with lessonc into
# ${CMAKE_BINARY_DIR}/lessons/swf/ttkoj<n>.swf, one custom command per lesson.
#
#  - lessons/src/generate.py writes the sources of the catalog lessons from the catalog data
#    (TOVALY_CATALOG_DATA) into ${CMAKE_BINARY_DIR}/lessons/src/; it rewrites only changed files.
#  - lessons/src/ttkoj<n>.lesson are the hand-written lessons (the demonstration lessons 0 and 1,
#    and 155, the movie of the third demonstration lesson too).
#  - lessons/assets/draw_pictures.cpp draws the pictures into ${CMAKE_BINARY_DIR}/lessons/assets/.
#
# Gives: the target lesson_movies, and the variables LESSON_NUMBERS, LESSON_SWF_FILES and
# LESSON_SWF_DIR (for the step that wraps and embeds the movies).

set(_lib_src ${CMAKE_CURRENT_LIST_DIR})
set(LESSON_SWF_DIR ${CMAKE_BINARY_DIR}/lessons/swf)
set(_lib_gen ${CMAKE_BINARY_DIR}/lessons/src)
set(_lib_assets ${CMAKE_BINARY_DIR}/lessons/assets)
file(MAKE_DIRECTORY ${LESSON_SWF_DIR} ${_lib_gen} ${_lib_assets})

find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(NOT TOVALY_CATALOG_DATA)
  set(TOVALY_CATALOG_DATA ${CMAKE_SOURCE_DIR}/catalog/catalog.tsv)
endif()
find_file(LESSON_FONT wqy-microhei.ttc PATHS /usr/share/fonts/truetype/wqy NO_DEFAULT_PATH)
if(NOT LESSON_FONT)
  message(FATAL_ERROR "The lessons' font WenQuanYi Micro Hei is missing (Debian package fonts-wqy-microhei)")
endif()

# Pictures.
add_executable(draw_pictures ${_lib_src}/assets/draw_pictures.cpp)
target_link_libraries(draw_pictures PRIVATE Qt6::Gui)
set(_lib_pictures photo-blocks.jpg photo-street.jpg photo-tiles.jpg photo-garden.jpg apple.png pencil.png)
list(TRANSFORM _lib_pictures PREPEND ${_lib_assets}/)
add_custom_command(
  OUTPUT ${_lib_pictures}
  COMMAND draw_pictures ${_lib_assets}
  DEPENDS draw_pictures
  COMMENT "Drawing the lesson pictures"
  VERBATIM)

# Sources: hand-written ones, and the generated ones (their numbers are known at configure time).
file(GLOB _lib_hand RELATIVE ${_lib_src}/src CONFIGURE_DEPENDS ${_lib_src}/src/ttkoj*.lesson)
# Narration of the hand-written lessons (lessons/src/narration/make_narration.sh made them).
file(GLOB _lib_narration CONFIGURE_DEPENDS ${_lib_src}/src/narration/*.mp3)
set(_lib_hand_numbers)
foreach(f ${_lib_hand})
  string(REGEX REPLACE "^ttkoj([0-9]+)\\.lesson$" "\\1" n ${f})
  list(APPEND _lib_hand_numbers ${n})
endforeach()
list(JOIN _lib_hand_numbers "," _lib_skip)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${_lib_src}/src/generate.py --catalog ${TOVALY_CATALOG_DATA} --out ${_lib_gen}
          --skip "${_lib_skip}" --list
  OUTPUT_VARIABLE _lib_generated OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _lib_rc)
if(NOT _lib_rc EQUAL 0)
  message(FATAL_ERROR "lessons/src/generate.py cannot read ${TOVALY_CATALOG_DATA}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TOVALY_CATALOG_DATA} ${_lib_src}/src/generate.py)

set(_lib_generated_sources)
foreach(n ${_lib_generated})
  list(APPEND _lib_generated_sources ${_lib_gen}/ttkoj${n}.lesson)
endforeach()
add_custom_command(
  OUTPUT ${_lib_generated_sources}
  COMMAND ${Python3_EXECUTABLE} ${_lib_src}/src/generate.py --catalog ${TOVALY_CATALOG_DATA} --out ${_lib_gen}
          --skip "${_lib_skip}"
  DEPENDS ${_lib_src}/src/generate.py ${TOVALY_CATALOG_DATA}
  COMMENT "Writing the lesson sources from the catalog"
  VERBATIM)

set(LESSON_NUMBERS ${_lib_hand_numbers} ${_lib_generated})
list(SORT LESSON_NUMBERS COMPARE NATURAL)
set(LESSON_SWF_FILES)
# Lessons are compiled in batches: one lessonc process per batch costs far less than one per
# lesson, and several batches keep both cores busy.
set(_lib_batch_size 37)
set(_lib_batch_sources)
set(_lib_batch_movies)
set(_lib_batch 0)
list(LENGTH LESSON_NUMBERS _lib_count)
set(_lib_i 0)
foreach(n ${LESSON_NUMBERS})
  if(n IN_LIST _lib_hand_numbers)
    list(APPEND _lib_batch_sources ${_lib_src}/src/ttkoj${n}.lesson)
  else()
    list(APPEND _lib_batch_sources ${_lib_gen}/ttkoj${n}.lesson)
  endif()
  list(APPEND _lib_batch_movies ${LESSON_SWF_DIR}/ttkoj${n}.swf)
  math(EXPR _lib_i "${_lib_i} + 1")
  list(LENGTH _lib_batch_movies _lib_in_batch)
  if(_lib_in_batch EQUAL _lib_batch_size OR _lib_i EQUAL _lib_count)
    math(EXPR _lib_batch "${_lib_batch} + 1")
    add_custom_command(
      OUTPUT ${_lib_batch_movies}
      COMMAND lessonc --font ${LESSON_FONT} --assets ${_lib_assets} --out-dir ${LESSON_SWF_DIR} ${_lib_batch_sources}
      DEPENDS lessonc ${_lib_batch_sources} ${LESSON_FONT} ${_lib_pictures} ${_lib_narration}
      COMMENT "lessonc: lesson movies, batch ${_lib_batch}"
      VERBATIM)
    list(APPEND LESSON_SWF_FILES ${_lib_batch_movies})
    set(_lib_batch_sources)
    set(_lib_batch_movies)
  endif()
endforeach()
add_custom_target(lesson_movies DEPENDS ${LESSON_SWF_FILES})
