# The Linux host: the platform over ncursesw, pseudo-terminals, sockets and
# threads, and kelvane linked statically with link-time optimisation.
set(CURSES_NEED_WIDE TRUE)
find_package(Curses REQUIRED)

file(GLOB LINUX_SOURCES CONFIGURE_DEPENDS platform/linux/*.cpp)
add_library(platform_linux STATIC ${LINUX_SOURCES})
target_include_directories(platform_linux PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform/linux/seam
                           ${CURSES_INCLUDE_DIRS})
real_host_platform(platform_linux)
door_layer(door_core_linux linux)
# By name, so that a static link takes the archives: ncursesw and, where
# it is a library of its own, the terminfo reader.
find_library(TINFO_LIBRARY tinfo)
target_link_libraries(platform_linux PUBLIC ncursesw $<$<BOOL:${TINFO_LIBRARY}>:tinfo> Threads::Threads)

add_executable(kelvane app/main.cpp)
target_link_libraries(kelvane door_core_linux platform_linux)
# One static executable: a session maps no shared library at all, which
# halves its memory and its start-up. A distribution that wants its
# libraries shared turns this off.
option(KELVANE_STATIC "Link kelvane statically (C library, C++ runtime, ncursesw)" ON)
if(KELVANE_STATIC AND NOT KELVANE_SANITIZE)
  target_link_options(kelvane PRIVATE -static)
endif()
# The objects carry plain code too, for the tests' ordinary link. The
# session layer is left out: inlining its status bar into the emulator's
# rare screen repair only weighs down every character.
if(KELVANE_LTO)
  set_target_properties(door_core_linux platform_linux ${REAL_HOST_ROOMS} kelvane PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
  foreach(lib door_core_linux platform_linux ${REAL_HOST_ROOMS})
    target_compile_options(${lib} PRIVATE -ffat-lto-objects)
  endforeach()
  file(GLOB SESSION_SOURCES CONFIGURE_DEPENDS door/*.cpp dropfiles/*.cpp app/*.cpp)
  set_source_files_properties(${SESSION_SOURCES} PROPERTIES COMPILE_OPTIONS -fno-lto)
endif()
