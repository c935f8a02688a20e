# Lays out the runnable application folder beside the executable:
#   Langs/            language packs we ship, as UTF-16 with a byte-order mark
#   sound/success.wav the completion sound
#   ytdl/youtube-dl   a link to the system's yt-dlp
#   ffmpeg/ffmpeg     a copy of the system's FFmpeg, so that ending our
#                     encoder by its path never touches another FFmpeg
# "cmake --install" produces the same layout.

find_program(QUARRIVALE_YTDLP yt-dlp REQUIRED)
find_program(QUARRIVALE_FFMPEG ffmpeg REQUIRED)
get_filename_component(QUARRIVALE_FFMPEG_REAL "${QUARRIVALE_FFMPEG}" REALPATH)

set(QUARRIVALE_DATA_DIR "${CMAKE_SOURCE_DIR}/data")

# The packs are kept as UTF-8 in the sources and encoded when laid out.
add_executable(quarrivale_encode_pack "${CMAKE_SOURCE_DIR}/tools/EncodeLanguagePack.cpp")
target_link_libraries(quarrivale_encode_pack PRIVATE Qt6::Core)
file(GLOB QUARRIVALE_PACK_SOURCES CONFIGURE_DEPENDS "${QUARRIVALE_DATA_DIR}/Langs/*.ini")
set(QUARRIVALE_PACKS)
foreach(pack_source IN LISTS QUARRIVALE_PACK_SOURCES)
    get_filename_component(pack_name "${pack_source}" NAME)
    set(pack "${QUARRIVALE_APP_DIR}/Langs/${pack_name}")
    add_custom_command(OUTPUT "${pack}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${QUARRIVALE_APP_DIR}/Langs"
        COMMAND quarrivale_encode_pack "${pack_source}" "${pack}"
        DEPENDS quarrivale_encode_pack "${pack_source}"
        COMMENT "Encoding language pack ${pack_name}"
        VERBATIM)
    list(APPEND QUARRIVALE_PACKS "${pack}")
endforeach()
add_custom_target(quarrivale_language_packs ALL DEPENDS ${QUARRIVALE_PACKS})

add_custom_target(quarrivale_app_folder ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory "${QUARRIVALE_APP_DIR}/Langs" "${QUARRIVALE_APP_DIR}/sound"
            "${QUARRIVALE_APP_DIR}/ytdl" "${QUARRIVALE_APP_DIR}/ffmpeg"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_DATA_DIR}/sound/success.wav"
            "${QUARRIVALE_APP_DIR}/sound/success.wav"
    COMMAND ${CMAKE_COMMAND} -E create_symlink "${QUARRIVALE_YTDLP}" "${QUARRIVALE_APP_DIR}/ytdl/youtube-dl"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_FFMPEG_REAL}" "${QUARRIVALE_APP_DIR}/ffmpeg/ffmpeg"
    COMMENT "Laying out the application folder in ${QUARRIVALE_APP_DIR}"
    VERBATIM)
add_dependencies(quarrivale_app_folder quarrivale_language_packs)

install(FILES ${QUARRIVALE_PACKS} DESTINATION Langs)
install(FILES "${QUARRIVALE_DATA_DIR}/sound/success.wav" DESTINATION sound)
install(PROGRAMS "${QUARRIVALE_FFMPEG_REAL}" DESTINATION ffmpeg RENAME ffmpeg)
install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/ytdl\")
    file(CREATE_LINK \"${QUARRIVALE_YTDLP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/ytdl/youtube-dl\" SYMBOLIC)
    message(STATUS \"Linked: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/ytdl/youtube-dl\")
")
