# The installed layout, for "cmake --install" to any prefix and for the
# Debian package (prefix /usr):
#   lib/quarrivale/        the application folder (program, Langs, sound, ytdl, ffmpeg)
#   bin/quarrivale         a link to the program
#   share/applications/example.quarrivale.Quarrivale.desktop, share/metainfo/<same>.metainfo.xml
#   share/icons/hicolor/<size>/apps/quarrivale.png, share/man/man1/quarrivale.1.gz
set(QUARRIVALE_INSTALL_APP_DIR lib/quarrivale)

install(FILES ${QUARRIVALE_PACKS} DESTINATION ${QUARRIVALE_INSTALL_APP_DIR}/Langs)
install(FILES "${QUARRIVALE_DATA_DIR}/sound/success.wav" DESTINATION ${QUARRIVALE_INSTALL_APP_DIR}/sound)
install(PROGRAMS "${QUARRIVALE_FFMPEG_REAL}" DESTINATION ${QUARRIVALE_INSTALL_APP_DIR}/ffmpeg RENAME ffmpeg)
install(PROGRAMS "${QUARRIVALE_FFPROBE_REAL}" DESTINATION ${QUARRIVALE_INSTALL_APP_DIR}/ffmpeg RENAME ffprobe)
install(PROGRAMS "${QUARRIVALE_DATA_DIR}/youtube-dl" DESTINATION ${QUARRIVALE_INSTALL_APP_DIR}/ytdl)
install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../${QUARRIVALE_INSTALL_APP_DIR}/quarrivale \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/quarrivale\" SYMBOLIC)
")
install(FILES "${QUARRIVALE_DATA_DIR}/desktop/example.quarrivale.Quarrivale.desktop" DESTINATION share/applications)
install(FILES "${QUARRIVALE_DATA_DIR}/desktop/example.quarrivale.Quarrivale.metainfo.xml" DESTINATION share/metainfo)

# The icon, drawn by the program's own code at the usual sizes.
add_executable(quarrivale_write_icons EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/tools/WriteIcons.cpp")
target_link_libraries(quarrivale_write_icons PRIVATE quarrivale_gui)
set(QUARRIVALE_ICON_DIR "${CMAKE_BINARY_DIR}/icons")
add_custom_command(OUTPUT "${QUARRIVALE_ICON_DIR}/256x256/apps/quarrivale.png"
    COMMAND quarrivale_write_icons "${QUARRIVALE_ICON_DIR}"
    DEPENDS quarrivale_write_icons
    COMMENT "Drawing the application icon"
    VERBATIM)
add_custom_target(quarrivale_icons ALL DEPENDS "${QUARRIVALE_ICON_DIR}/256x256/apps/quarrivale.png")
install(DIRECTORY "${QUARRIVALE_ICON_DIR}/" DESTINATION share/icons/hicolor)

# The man page, compressed as Debian wants it.
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/quarrivale.1.gz"
    COMMAND gzip -9n -c "${QUARRIVALE_DATA_DIR}/desktop/quarrivale.1" > "${CMAKE_BINARY_DIR}/quarrivale.1.gz"
    DEPENDS "${QUARRIVALE_DATA_DIR}/desktop/quarrivale.1")
add_custom_target(quarrivale_man_page ALL DEPENDS "${CMAKE_BINARY_DIR}/quarrivale.1.gz")
install(FILES "${CMAKE_BINARY_DIR}/quarrivale.1.gz" DESTINATION share/man/man1)

# What Debian wants of every package: a copyright file and a changelog.
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/changelog.gz"
    COMMAND gzip -9n -c "${QUARRIVALE_DATA_DIR}/desktop/changelog" > "${CMAKE_BINARY_DIR}/changelog.gz"
    DEPENDS "${QUARRIVALE_DATA_DIR}/desktop/changelog")
add_custom_target(quarrivale_changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/changelog.gz")
install(FILES "${CMAKE_BINARY_DIR}/changelog.gz" "${QUARRIVALE_DATA_DIR}/desktop/copyright"
        DESTINATION share/doc/quarrivale)

# The Debian package: cpack -G DEB in the build folder (scripts/make-package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarrivale)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Quarrivale developers <developers@quarrivale.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "save a video from its watch page as an audio or video file")
set(CPACK_PACKAGE_DESCRIPTION "Paste the address of a video's watch page, pick one of 57 output profiles
and press Download: Quarrivale asks yt-dlp for the media stream, downloads
it with a progress bar and converts it with FFmpeg.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUARRIVALE_HOME_PAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, yt-dlp")
set(CPACK_STRIP_FILES ON)
include(CPack)
