# Lays out the runnable application folder beside the executable:
#   Langs/            language packs we ship, as UTF-16 with a byte-order mark
#   sound/success.wav the completion sound
#   ytdl/youtube-dl   runs the first yt-dlp on the PATH (data/youtube-dl)
#   ffmpeg/ffmpeg     a copy of the system's FFmpeg, so that ending our
#                     encoder by its path never touches another FFmpeg
#   ffmpeg/ffprobe    and of its probe, which says what a fetched stream is
# "cmake --install" puts the same folder into <prefix>/lib/quarrivale, with
# <prefix>/bin/quarrivale, the desktop entry, icons, AppStream data and a man
# page beside it (cmake/Install.cmake).

find_program(QUARRIVALE_YTDLP yt-dlp REQUIRED)
find_program(QUARRIVALE_FFMPEG ffmpeg REQUIRED)
get_filename_component(QUARRIVALE_FFMPEG_REAL "${QUARRIVALE_FFMPEG}" REALPATH)
find_program(QUARRIVALE_FFPROBE ffprobe REQUIRED)
get_filename_component(QUARRIVALE_FFPROBE_REAL "${QUARRIVALE_FFPROBE}" REALPATH)

set(QUARRIVALE_DATA_DIR "${CMAKE_SOURCE_DIR}/data")

add_executable(quarrivale_encode_pack "${CMAKE_SOURCE_DIR}/tools/EncodeLanguagePack.cpp")
target_link_libraries(quarrivale_encode_pack PRIVATE Qt6::Core)
set(QUARRIVALE_ENCODE_PACK quarrivale_encode_pack)
set(QUARRIVALE_ENCODE_PACK_DEPENDS quarrivale_encode_pack)
include(${CMAKE_SOURCE_DIR}/cmake/LanguagePacks.cmake)

add_custom_target(quarrivale_app_folder ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory "${QUARRIVALE_APP_DIR}/Langs" "${QUARRIVALE_APP_DIR}/sound"
            "${QUARRIVALE_APP_DIR}/ytdl" "${QUARRIVALE_APP_DIR}/ffmpeg"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_DATA_DIR}/sound/success.wav"
            "${QUARRIVALE_APP_DIR}/sound/success.wav"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_DATA_DIR}/youtube-dl"
            "${QUARRIVALE_APP_DIR}/ytdl/youtube-dl"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_FFMPEG_REAL}" "${QUARRIVALE_APP_DIR}/ffmpeg/ffmpeg"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_FFPROBE_REAL}" "${QUARRIVALE_APP_DIR}/ffmpeg/ffprobe"
    COMMENT "Laying out the application folder in ${QUARRIVALE_APP_DIR}"
    VERBATIM)
add_dependencies(quarrivale_app_folder quarrivale_language_packs)

include(${CMAKE_SOURCE_DIR}/cmake/Install.cmake)
