# The Windows host (cmake/mingw-w64.cmake): kelvane.exe with the C and C++
# runtimes and the thread library linked in, so that it runs on a clean
# Windows.
add_link_options(-static)

file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS platform/win32/*.cpp)
add_library(platform_win32 STATIC ${WIN32_SOURCES})
target_include_directories(platform_win32 PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform/win32/seam)
door_layer(door_core_win32 win32)
real_host_platform(platform_win32)
target_link_libraries(platform_win32 PUBLIC ws2_32 Threads::Threads)

add_executable(kelvane app/main.cpp)
target_link_libraries(kelvane door_core_win32 platform_win32)
# The release ships without debug sections: the static runtimes bring
# theirs along otherwise.
target_link_options(kelvane PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)

# make windows-package: a zip of kelvane.exe, the samples, the README with
# the documents it links (docs/ beside it), SECURITY.md and the licence, in a
# directory named for the version.
set(WINDOWS_PACKAGE kelvane-${PROJECT_VERSION}-windows)
list(TRANSFORM KELVANE_LINKED_DOCS PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE linked_docs)
add_custom_target(windows_package
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WINDOWS_PACKAGE} ${WINDOWS_PACKAGE}.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WINDOWS_PACKAGE}/docs
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kelvane> ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/SECURITY.md
          ${CMAKE_SOURCE_DIR}/LICENSE ${WINDOWS_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${linked_docs} ${WINDOWS_PACKAGE}/docs
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/examples ${WINDOWS_PACKAGE}/examples
  COMMAND ${CMAKE_COMMAND} -E tar cf ${WINDOWS_PACKAGE}.zip --format=zip ${WINDOWS_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WINDOWS_PACKAGE}
  DEPENDS kelvane
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing ${WINDOWS_PACKAGE}.zip")
