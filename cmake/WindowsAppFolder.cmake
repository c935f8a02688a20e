# The Windows application folder, laid out as the program expects it:
#   quarrivale.exe, the Qt and MinGW runtime DLLs and the Qt plugins it loads
#   Langs\            language packs we ship, as UTF-16 with a byte-order mark
#   sound\success.wav the completion sound
#   ytdl\youtube-dl.exe  runs our yt-dlp.exe or the first on the PATH (src/launcher)
#   ffmpeg\ffmpeg.exe FFmpeg cross-built by scripts/windows/deps, ffprobe.exe beside it
# scripts/windows/build configures this with the prefixes of scripts/windows/deps
# and the build machine's language pack encoder.

set(QUARRIVALE_WINDOWS_FFMPEG "" CACHE PATH "FFmpeg for Windows (its prefix from scripts/windows/deps)")
set(QUARRIVALE_HOST_ENCODE_PACK "" CACHE FILEPATH "The build machine's quarrivale_encode_pack")
if(NOT EXISTS "${QUARRIVALE_WINDOWS_FFMPEG}/bin/ffprobe.exe" OR NOT EXISTS "${QUARRIVALE_WINDOWS_FFMPEG}/bin/ffmpeg.exe" OR NOT EXISTS "${QUARRIVALE_HOST_ENCODE_PACK}")
    message(FATAL_ERROR "Set QUARRIVALE_WINDOWS_FFMPEG and QUARRIVALE_HOST_ENCODE_PACK (scripts/windows/build does).")
endif()

set(QUARRIVALE_DATA_DIR "${CMAKE_SOURCE_DIR}/data")
set(QUARRIVALE_ENCODE_PACK "${QUARRIVALE_HOST_ENCODE_PACK}")
set(QUARRIVALE_ENCODE_PACK_DEPENDS)
include(${CMAKE_SOURCE_DIR}/cmake/LanguagePacks.cmake)

# Qt's prefix, from where its CMake package was found.
get_filename_component(QUARRIVALE_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)
# The MinGW runtime that Qt and the program link to.
set(QUARRIVALE_MINGW_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${dll}
                    OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${dll_path}")
        find_file(dll_path_found ${dll} PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH NO_CACHE)
        set(dll_path "${dll_path_found}")
    endif()
    list(APPEND QUARRIVALE_MINGW_DLLS "${dll_path}")
endforeach()
set(QUARRIVALE_QT_DLLS)
foreach(module Core Gui Widgets Network)
    list(APPEND QUARRIVALE_QT_DLLS "${QUARRIVALE_QT_PREFIX}/bin/Qt6${module}.dll")
endforeach()

set(QUARRIVALE_SHIPPED_DLLS)
foreach(dll ${QUARRIVALE_QT_DLLS} ${QUARRIVALE_MINGW_DLLS})
    get_filename_component(name "${dll}" NAME)
    list(APPEND QUARRIVALE_SHIPPED_DLLS "${QUARRIVALE_APP_DIR}/${name}")
endforeach()

file(GLOB QUARRIVALE_QT_TRANSLATIONS /usr/share/qt6/translations/qtbase_*.qm)
if(NOT QUARRIVALE_QT_TRANSLATIONS)
    message(FATAL_ERROR "Qt's translations are missing: install qt6-translations-l10n (scripts/setup does).")
endif()

add_custom_target(quarrivale_app_folder ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory "${QUARRIVALE_APP_DIR}/sound" "${QUARRIVALE_APP_DIR}/ytdl"
            "${QUARRIVALE_APP_DIR}/ffmpeg" "${QUARRIVALE_APP_DIR}/platforms" "${QUARRIVALE_APP_DIR}/styles"
            "${QUARRIVALE_APP_DIR}/tls" "${QUARRIVALE_APP_DIR}/imageformats"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_DATA_DIR}/sound/success.wav"
            "${QUARRIVALE_APP_DIR}/sound/success.wav"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_WINDOWS_FFMPEG}/bin/ffmpeg.exe"
            "${QUARRIVALE_WINDOWS_FFMPEG}/bin/ffprobe.exe" "${QUARRIVALE_APP_DIR}/ffmpeg"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUARRIVALE_QT_DLLS} ${QUARRIVALE_MINGW_DLLS} "${QUARRIVALE_APP_DIR}"
    # Debian's MinGW runtime carries its debugging symbols: 20 MB of the folder.
    COMMAND ${CMAKE_STRIP} --strip-unneeded ${QUARRIVALE_SHIPPED_DLLS}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_QT_PREFIX}/plugins/platforms/qwindows.dll"
            "${QUARRIVALE_QT_PREFIX}/plugins/platforms/qoffscreen.dll" "${QUARRIVALE_APP_DIR}/platforms"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_QT_PREFIX}/plugins/styles/qwindowsvistastyle.dll"
            "${QUARRIVALE_APP_DIR}/styles"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_QT_PREFIX}/plugins/tls/qschannelbackend.dll"
            "${QUARRIVALE_APP_DIR}/tls"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUARRIVALE_QT_PREFIX}/plugins/imageformats/qico.dll"
            "${QUARRIVALE_APP_DIR}/imageformats"
    # Qt's own texts (the buttons of its dialogs) in every language it has:
    # the .qm files are the same on every system, so the build machine's serve.
    COMMAND ${CMAKE_COMMAND} -E make_directory "${QUARRIVALE_APP_DIR}/translations"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUARRIVALE_QT_TRANSLATIONS} "${QUARRIVALE_APP_DIR}/translations"
    COMMENT "Laying out the Windows application folder in ${QUARRIVALE_APP_DIR}"
    VERBATIM)
add_dependencies(quarrivale_app_folder quarrivale_language_packs quarrivale_youtube_dl)
