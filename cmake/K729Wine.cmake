# Programs of the 32-bit Windows build run under Wine in one 32-bit prefix per
# build tree, served by one persistent wineserver for the whole test stage, so
# a run costs a fraction of a second instead of a server start-up. The fixture
# `k729_wine` (tests/CMakeLists.txt) makes the prefix and starts and stops the
# server.
#
# Wine's 32-bit programs need a kernel that executes 32-bit x86 programs, and
# not every machine's does. Every Wine test therefore runs through the
# launcher tests/wine/wine_test.sh, which runs a static 32-bit program first
# and reports the test skipped (exit 77, SKIP_RETURN_CODE) only where the
# kernel refuses it as "Exec format error". Cross-built programs reach it as
# the emulator; scripts are registered as `${K729_WINE_LAUNCHER} bash script...`.
include_guard(GLOBAL)

set(K729_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# No Mono or Gecko installers, and no Wine diagnostics mixed into the output.
set(K729_WINE_ENVIRONMENT
    WINEARCH=win32 WINEPREFIX=${K729_WINE_PREFIX} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")

# The 32-bit check program, made with the host's binutils: `as --32` and
# `ld -m elf_i386` come with g++ on Debian amd64, so a fresh machine with the
# test packages has them; no 32-bit C library or multilib compiler is needed.
set(K729_EXEC32_PROGRAM ${CMAKE_BINARY_DIR}/k729-exec32)
find_program(K729_HOST_AS NAMES x86_64-linux-gnu-as as NO_CMAKE_FIND_ROOT_PATH)
find_program(K729_HOST_LD NAMES x86_64-linux-gnu-ld ld NO_CMAKE_FIND_ROOT_PATH)
if(NOT K729_HOST_AS OR NOT K729_HOST_LD)
    message(FATAL_ERROR "The Wine stage's 32-bit check needs the host's as and ld (Debian: binutils)")
endif()
add_custom_command(
    OUTPUT ${K729_EXEC32_PROGRAM}
    COMMAND ${K729_HOST_AS} --32 -o ${K729_EXEC32_PROGRAM}.o ${PROJECT_SOURCE_DIR}/tests/wine/exit32.s
    COMMAND ${K729_HOST_LD} -m elf_i386 -o ${K729_EXEC32_PROGRAM} ${K729_EXEC32_PROGRAM}.o
    DEPENDS ${PROJECT_SOURCE_DIR}/tests/wine/exit32.s
    COMMENT "Assembling the Wine stage's 32-bit check program"
    VERBATIM)
add_custom_target(k729_exec32 ALL DEPENDS ${K729_EXEC32_PROGRAM})

set(K729_WINE_LAUNCHER bash ${PROJECT_SOURCE_DIR}/tests/wine/wine_test.sh ${K729_EXEC32_PROGRAM})
# Replaces the toolchain's plain `wine` for every target made from here on.
set(CMAKE_CROSSCOMPILING_EMULATOR ${K729_WINE_LAUNCHER} wine)

# k729_wine_test(<test>...): the tests run Windows programs under Wine, through
# the launcher (see above).
function(k729_wine_test)
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT ${K729_WINE_ENVIRONMENT})
    set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED k729_wine)
    set_property(TEST ${ARGN} APPEND PROPERTY LABELS wine)
    set_property(TEST ${ARGN} PROPERTY SKIP_RETURN_CODE 77)
endfunction()
