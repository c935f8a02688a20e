# The language packs are kept as UTF-8 in the sources and laid out encoded
# (UTF-16 with a byte-order mark) by QUARRIVALE_ENCODE_PACK: the tool's target
# on a native build, the build machine's own tool when cross-compiling.
file(GLOB QUARRIVALE_PACK_SOURCES CONFIGURE_DEPENDS "${QUARRIVALE_DATA_DIR}/Langs/*.ini")
set(QUARRIVALE_PACKS)
foreach(pack_source IN LISTS QUARRIVALE_PACK_SOURCES)
    get_filename_component(pack_name "${pack_source}" NAME)
    set(pack "${QUARRIVALE_APP_DIR}/Langs/${pack_name}")
    add_custom_command(OUTPUT "${pack}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${QUARRIVALE_APP_DIR}/Langs"
        COMMAND "${QUARRIVALE_ENCODE_PACK}" "${pack_source}" "${pack}"
        DEPENDS ${QUARRIVALE_ENCODE_PACK_DEPENDS} "${pack_source}"
        COMMENT "Encoding language pack ${pack_name}"
        VERBATIM)
    list(APPEND QUARRIVALE_PACKS "${pack}")
endforeach()
add_custom_target(quarrivale_language_packs ALL DEPENDS ${QUARRIVALE_PACKS})
