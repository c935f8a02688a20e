# Lays out the runnable application folder beside the executable:
#   Langs/            language packs we ship
#   sound/success.wav the completion sound
#   ytdl/youtube-dl   a link to the system's yt-dlp
#   ffmpeg/ffmpeg     a copy of the system's FFmpeg, so that ending our
#                     encoder by its path never touches another FFmpeg
# "cmake --install" produces the same layout.

find_program(QUARRIVALE_YTDLP yt-dlp REQUIRED)
find_program(QUARRIVALE_FFMPEG ffmpeg REQUIRED)
get_filename_component(QUARRIVALE_FFMPEG_REAL "${QUARRIVALE_FFMPEG}" REALPATH)

set(QUARRIVALE_DATA_DIR "${CMAKE_SOURCE_DIR}/data")

add_custom_target(quarrivale_app_folder ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory "${QUARRIVALE_APP_DIR}/Langs" "${QUARRIVALE_APP_DIR}/sound"
            "${QUARRIVALE_APP_DIR}/ytdl" "${QUARRIVALE_APP_DIR}/ffmpeg"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${QUARRIVALE_DATA_DIR}/Langs" "${QUARRIVALE_APP_DIR}/Langs"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_DATA_DIR}/sound/success.wav"
            "${QUARRIVALE_APP_DIR}/sound/success.wav"
    COMMAND ${CMAKE_COMMAND} -E create_symlink "${QUARRIVALE_YTDLP}" "${QUARRIVALE_APP_DIR}/ytdl/youtube-dl"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_FFMPEG_REAL}" "${QUARRIVALE_APP_DIR}/ffmpeg/ffmpeg"
    COMMENT "Laying out the application folder in ${QUARRIVALE_APP_DIR}"
    VERBATIM)

install(DIRECTORY "${QUARRIVALE_DATA_DIR}/Langs" DESTINATION .)
install(FILES "${QUARRIVALE_DATA_DIR}/sound/success.wav" DESTINATION sound)
install(PROGRAMS "${QUARRIVALE_FFMPEG_REAL}" DESTINATION ffmpeg RENAME ffmpeg)
install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/ytdl\")
    file(CREATE_LINK \"${QUARRIVALE_YTDLP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/ytdl/youtube-dl\" SYMBOLIC)
    message(STATUS \"Linked: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/ytdl/youtube-dl\")
")
