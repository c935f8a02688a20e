# Compiles a target's sources a few at a time in one translation unit each,
# so that Qt's headers are read a few times per target instead of once per
# file (about half the build's time on two cores). CMake's own unity build
# names the sources by absolute paths, which differ from clone to clone and
# so defeat the compiler cache; these name them from the project's root.
# A system's own files (name_win.cpp, name_posix.cpp ...) are compiled alone:
# their system headers' macros stay out of the others' batches.
# QUARRIVALE_UNITY_BUILD=OFF compiles each source alone, as an editor wants.
option(QUARRIVALE_UNITY_BUILD "Compile sources in batches" ON)

function(quarrivale_unity_build target batch_size)
    if(NOT QUARRIVALE_UNITY_BUILD)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(batch "")
    set(count 0)
    set(index 0)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$" OR source MATCHES "_(win|posix|linux|qt)\\.cpp$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" OUTPUT_VARIABLE absolute)
        cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE relative)
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
        string(APPEND batch "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
        if(count EQUAL batch_size)
            _quarrivale_unity_file(${target} ${index} "${batch}")
            math(EXPR index "${index} + 1")
            set(batch "")
            set(count 0)
        endif()
    endforeach()
    if(count GREATER 0)
        _quarrivale_unity_file(${target} ${index} "${batch}")
    endif()
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()

function(_quarrivale_unity_file target index text)
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_batch_${index}.cpp")
    file(CONFIGURE OUTPUT "${file}" CONTENT "${text}")
    set_source_files_properties("${file}" PROPERTIES SKIP_AUTOGEN ON)
    target_sources(${target} PRIVATE "${file}")
endfunction()
