# How a gauge module is built: its bitmaps drawn by an art tool at build time,
# carried inside the module (Windows resources in the PE file, an embedded
# bundle in the ELF file), and only `Linkage` and `ImportTable` exported.

set(K729_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# A native module resolves every name at its link, but in a fuzz build: there
# clang's sanitizers and the fuzzer's counters live in the program that loads
# the module, which is how clang builds a sanitized library.
if(K729_FUZZ)
    set(K729_NO_UNDEFINED "")
else()
    set(K729_NO_UNDEFINED -Wl,--no-undefined)
endif()

# Compile options every module shares: no exceptions, no RTTI, nothing visible
# but what is exported by name, and every function and datum in a section of
# its own, so that a module's link keeps only what its records reach.
add_library(k729_module_options INTERFACE)
target_compile_options(k729_module_options INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
    -ffunction-sections -fdata-sections)
if(NOT K729_COVERAGE)
    # No build folder in a module (debug information, __FILE__): the trees by
    # fixed names. The later option wins for a build tree inside the sources.
    # (A coverage build keeps the real paths: gcov finds the sources by them.)
    target_compile_options(k729_module_options INTERFACE
        -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()
if(WIN32)
    # 32-bit Windows code uses these tables only to carry a C++ exception
    # through a frame; no exception is thrown in a module or may cross into one
    # (the host calls it through C records). Crash handling there is SEH, which
    # needs no table. On x86-64 Linux they stay: debuggers and sanitizers'
    # stack traces read them.
    target_compile_options(k729_module_options INTERFACE -fno-asynchronous-unwind-tables)
endif()

# Native tools (art generators, checks) that a cross build takes from the
# native build: each is registered here and exported at the end.
function(k729_export_tool target)
    set_property(GLOBAL APPEND PROPERTY K729_EXPORTED_TOOLS ${target})
endfunction()

# The target of a native tool: built here, or imported from the native build
# (under the `native::` prefix) when cross-building.
function(k729_tool out target)
    if(CMAKE_CROSSCOMPILING)
        set(${out} native::${target} PARENT_SCOPE)
    else()
        set(${out} ${target} PARENT_SCOPE)
    endif()
endfunction()

# k729_add_art_tool(<set> SOURCES ...): the program that draws a gauge
# folder's bitmaps: `<set>-art <gauge name> <output folder>`.
function(k729_add_art_tool set)
    cmake_parse_arguments(A "" "" "SOURCES" ${ARGN})
    if(CMAKE_CROSSCOMPILING)
        return()
    endif()
    add_executable(${set}-art ${A_SOURCES})
    target_link_libraries(${set}-art PRIVATE k729_art k729_runtime_headers)
    k729_export_tool(${set}-art)
endfunction()

# Every gauge module: `cmake --build ... --target gauge-modules` builds them
# and what they need, and no test.
add_custom_target(gauge-modules)

# k729_add_gauge(<gauge name> ART <set> SOURCES ... [DEFINITIONS ...]
#                [DESCRIPTION text])
function(k729_add_gauge name)
    cmake_parse_arguments(G "" "ART;DESCRIPTION" "SOURCES;DEFINITIONS" ${ARGN})
    set(art_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}.art)
    k729_tool(art_tool ${G_ART}-art)
    add_custom_command(
        OUTPUT ${art_dir}/bitmaps.rc ${art_dir}/resources.bin
        COMMAND ${CMAKE_COMMAND} -E make_directory ${art_dir}
        COMMAND $<TARGET_FILE:${art_tool}> ${name} ${art_dir}
        DEPENDS $<TARGET_FILE:${art_tool}>
        COMMENT "Drawing the bitmaps of ${name}"
        VERBATIM)

    add_library(${name} SHARED ${G_SOURCES})
    set_target_properties(${name} PROPERTIES
        PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${name}
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_compile_definitions(${name} PRIVATE ${G_DEFINITIONS})
    target_link_libraries(${name} PRIVATE k729_runtime k729_module_options)

    if(WIN32)
        set(GAUGE_NAME ${name})
        set(GAUGE_DESCRIPTION "${G_DESCRIPTION}")
        set(GAUGE_BITMAPS ${art_dir}/bitmaps.rc)
        configure_file(${K729_CMAKE_DIR}/gauge.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
        target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
        # windres does not see a changed bitmap by itself.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}.rc PROPERTIES
            OBJECT_DEPENDS "${art_dir}/bitmaps.rc;${art_dir}/resources.bin")
        # Static runtime (no libgcc or libstdc++ DLL), only the dllexport'ed
        # records exported, no symbols or debug information, and no time
        # stamp: the same sources give the same file.
        target_link_options(${name} PRIVATE -static -s
            -Wl,--exclude-all-symbols,--no-insert-timestamp,--gc-sections)
    else()
        set(GAUGE_BUNDLE ${art_dir}/resources.bin)
        configure_file(${K729_CMAKE_DIR}/resource_bundle.cpp.in
                       ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.cpp @ONLY)
        target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.cpp)
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.cpp
            PROPERTIES OBJECT_DEPENDS ${art_dir}/resources.bin)
        # Only the two records exported. As on Windows, no symbols or debug
        # information, but where a debugger is meant to be used on them.
        target_link_options(${name} PRIVATE ${K729_NO_UNDEFINED} -Wl,--gc-sections
            -Wl,--version-script=${K729_CMAKE_DIR}/gauge-exports.map
            $<$<NOT:$<CONFIG:Debug>>:-s>)
    endif()
    add_dependencies(gauge-modules ${name})
    set_property(GLOBAL APPEND PROPERTY K729_GAUGES ${name})
endfunction()
