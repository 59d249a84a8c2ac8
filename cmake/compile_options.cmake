# How every file of the build is compiled: the warnings, the sanitizers,
# the fuzzers' coverage and link-time optimisation.

# Warnings everywhere. As errors where the code is kept clean of them: the
# Makefile's builds and CI switch this on; a release built by hand with
# another compiler warns rather than fails.
option(KELVANE_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra)
if(KELVANE_WERROR)
  add_compile_options(-Werror)
endif()

option(KELVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KELVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
option(KELVANE_FUZZ "Build the libFuzzer targets, every library instrumented for coverage (clang)" OFF)
if(KELVANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
# The host's threads under ThreadSanitizer: only the host tests are built.
option(KELVANE_TSAN "Build the host tests with ThreadSanitizer" OFF)
if(KELVANE_TSAN)
  # Fences are invisible to ThreadSanitizer: the interrupt lock then takes
  # a mutex it can follow, and the transmit queue's atomics carry the rest.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

# Link-time optimisation lets the door layer's small calls into the
# platform (the cursor, the registers) be inlined into the door; not with
# the sanitizers, and not for the tests, which do not need the speed.
set(KELVANE_LTO OFF)
if(NOT KELVANE_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  include(CheckIPOSupported)
  check_ipo_supported(RESULT KELVANE_LTO OUTPUT why LANGUAGES CXX)
  if(NOT KELVANE_LTO)
    message(STATUS "No link-time optimisation: ${why}")
  endif()
endif()
