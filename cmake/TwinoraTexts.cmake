# twinora_add_texts(<target> <program> [DIRECTORY <dir>])
# Compiles the string files of resources/<program>/ (one per language, plus untranslated.txt)
# into <target> as Qt resources under :/texts/<program>/, where CStringTable::Load finds them.
function(twinora_add_texts target program)
    cmake_parse_arguments(T "" "DIRECTORY" "" ${ARGN})
    set(dir ${PROJECT_SOURCE_DIR}/resources/${program})
    if(T_DIRECTORY)
        set(dir ${T_DIRECTORY})
    endif()
    file(GLOB files CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.txt)
    if(NOT files)
        message(FATAL_ERROR "No string files in ${dir}")
    endif()
    set(paths)
    foreach(f IN LISTS files)
        list(APPEND paths ${dir}/${f})
    endforeach()
    qt_add_resources(${target} "texts_${program}"
        PREFIX "/texts/${program}"
        BASE ${dir}
        FILES ${paths})
endfunction()
