# vo_library(NAME DEPS dep...): a library from libs/NAME with public headers in include/
# and every source under src/ (platform/ sources are added by the library itself).
function(vo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/src/platform/")
  if(NOT srcs)
    # Headers only, so far.
    add_library(vo_${name} INTERFACE)
    target_include_directories(vo_${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(vo_${name} INTERFACE ${ARG_DEPS})
    add_library(vo::${name} ALIAS vo_${name})
    return()
  endif()
  add_library(vo_${name} STATIC ${srcs})
  target_include_directories(vo_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                        PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(vo_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_options(vo_${name} PRIVATE -Wall -Wextra)
  add_library(vo::${name} ALIAS vo_${name})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/linux.cpp)
    target_sources(vo_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/linux.cpp)
  endif()
endfunction()

# vo_test(NAME DEPS dep...): one GoogleTest binary from every .cpp in this folder.
function(vo_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;ENV" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The shared helpers under tests/ (base/temp_folder.h, …).
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(test_${name} PRIVATE -Wall -Wextra)
  target_compile_definitions(test_${name} PRIVATE
    VO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${ARG_ENV}")
endfunction()

# vo_embed(TARGET SYMBOL FILE): links FILE's bytes into TARGET as
#   extern "C" const unsigned char SYMBOL[]; extern "C" const unsigned long long SYMBOL_size;
# so the program never reads its own data from disk.
function(vo_embed target symbol file)
  get_filename_component(abs ${file} ABSOLUTE)
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S)
  file(WRITE ${asm}.in
"    .section .rodata.${symbol},\"a\"
    .global ${symbol}
    .type ${symbol}, @object
    .balign 16
${symbol}:
    .incbin \"${abs}\"
${symbol}_end:
    .byte 0
    .global ${symbol}_size
    .type ${symbol}_size, @object
    .balign 8
${symbol}_size:
    .quad ${symbol}_end - ${symbol}
    .section .note.GNU-stack,\"\",@progbits
")
  configure_file(${asm}.in ${asm} COPYONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${abs} LANGUAGE ASM)
  target_sources(${target} PRIVATE ${asm})
endfunction()
