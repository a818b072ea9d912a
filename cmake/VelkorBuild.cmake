# Shared build settings: compiler launcher, warnings, the library helper and AGG.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The test programs' precompiled headers are cached too: their own
  # defines and time stamps are left out of the comparison (they are made
  # without time stamps). Depend mode: on a miss the compiler's own list of
  # headers (-MD, which Ninja asks for anyway) is recorded, instead of a
  # second preprocessor run over every source.
  set(ccache_launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_DEPEND=1 ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ccache_launcher})
endif()

find_package(Threads REQUIRED)

# Every target of ours links this: warnings on, threads available.
add_library(velkor_options INTERFACE)
target_compile_options(velkor_options INTERFACE -Wall -Wextra)
# GCC 12 reports std::string concatenations as overlapping copies in
# optimised builds (a known false positive of -Wrestrict).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(velkor_options INTERFACE -Wno-restrict)
endif()
target_link_libraries(velkor_options INTERFACE Threads::Threads)

# AGG from Debian's libagg-dev. Its headers are included as system headers so
# their own warnings do not drown ours.
# Debian ships static libraries only; the _pic builds are the ones meant for
# position-independent programs. The font library uses AGG's curves, so it
# must come before AGG on the link line, and FreeType after both.
find_path(AGG_INCLUDE_DIR agg_basics.h PATH_SUFFIXES agg2)
find_library(AGG_LIBRARY NAMES agg_pic agg)
if(AGG_INCLUDE_DIR AND AGG_LIBRARY)
  add_library(velkor_agg INTERFACE)
  target_include_directories(velkor_agg SYSTEM INTERFACE ${AGG_INCLUDE_DIR})
  find_library(AGG_FT_LIBRARY NAMES aggfontfreetype_pic aggfontfreetype)
  find_package(Freetype)
  if(AGG_FT_LIBRARY AND Freetype_FOUND)
    target_link_libraries(velkor_agg INTERFACE ${AGG_FT_LIBRARY})
  endif()
  target_link_libraries(velkor_agg INTERFACE ${AGG_LIBRARY})
  if(AGG_FT_LIBRARY AND Freetype_FOUND)
    target_link_libraries(velkor_agg INTERFACE Freetype::Freetype)
  endif()
endif()

# velkor_library(name [DEPS lib...] [QT_COMPONENTS comp...])
# One library per folder, made of every .cpp in the folder (recursively).
# A folder with headers only becomes an interface library.
# The Qt side of a folder (windows, sound, timers) lives in its subfolder qt/
# and becomes the separate library <name>_qt, so the engine and its tests
# never need Qt; the edition programs link both.
function(velkor_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;QT_COMPONENTS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/qt/")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    # One unit per folder: the common headers and inline code are compiled
    # once instead of once per file. File-local names must therefore be
    # unique within the folder.
    if(VELKOR_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC velkor_options ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE velkor_options ${ARG_DEPS})
  endif()

  file(GLOB_RECURSE qt_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qt/*.cpp)
  if(qt_srcs)
    set(components Widgets ${ARG_QT_COMPONENTS})
    find_package(Qt6 REQUIRED COMPONENTS ${components})
    file(GLOB_RECURSE qt_hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qt/*.h)
    add_library(${name}_qt STATIC ${qt_srcs} ${qt_hdrs})
    set_target_properties(${name}_qt PROPERTIES AUTOMOC ON)
    target_link_libraries(${name}_qt PUBLIC ${name})
    foreach(comp IN LISTS components)
      target_link_libraries(${name}_qt PUBLIC Qt6::${comp})
    endforeach()
  endif()
endfunction()
