# The Windows host (cmake/mingw-w64.cmake): kelvane.exe with the C and C++
# runtimes and the thread library linked in, so that it runs on a clean
# Windows.
add_link_options(-static)

file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS platform/win32/*.cpp)
add_library(platform_win32 STATIC ${WIN32_SOURCES} ${PC_SOURCES} ${COMMON_SOURCES})
target_include_directories(platform_win32 PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(platform_win32 PUBLIC ws2_32 Threads::Threads)

add_executable(kelvane app/main.cpp)
target_link_libraries(kelvane door_core platform_win32)
