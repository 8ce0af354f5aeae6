# The compiler's warnings on the project's own code, as errors where the
# build asks for it (K729_WERROR: the presets turn it on). Code that is not
# ours (GoogleTest built from its sources, ImGui's backends) compiles as it
# comes.
#
# Every target the project's folders define links k729_warnings:
# k729_link_warnings(), called once at the end of the top level, walks the
# folders, so that a new target cannot be left out (its links must name
# PRIVATE, PUBLIC or INTERFACE, as this one does). A target of code that is
# not ours opts out with the property K729_NOT_OURS.
include_guard(GLOBAL)

option(K729_WERROR "Treat the compiler's warnings on the project's code as errors" OFF)

add_library(k729_warnings INTERFACE)
target_compile_options(k729_warnings INTERFACE -Wall -Wextra $<$<BOOL:${K729_WERROR}>:-Werror>)

# The targets defined in DIR and the folders below it that are the project's
# own (a folder added from outside the source tree is not).
function(k729_targets_in out dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(folder IN LISTS folders)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${folder} NORMALIZE ours)
        if(ours)
            k729_targets_in(below ${folder})
            list(APPEND targets ${below})
        endif()
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(k729_link_warnings)
    k729_targets_in(targets ${PROJECT_SOURCE_DIR})
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(not_ours ${target} K729_NOT_OURS)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
           AND NOT not_ours)
            target_link_libraries(${target} PRIVATE k729_warnings)
        endif()
    endforeach()
endfunction()
