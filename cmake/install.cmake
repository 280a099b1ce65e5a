# What `cmake --install` puts under the prefix, and the Debian package that CPack makes of it.
# Only the game is installed: the tools, tests and benchmarks stay in the build tree.

# Fixed destinations rather than GNUInstallDirs: the game finds its assets at
# ../share/nearsight/assets from its own executable, so bin/ and share/ must stay side by side
# whatever a distribution would call them.
set(NEARSIGHT_INSTALL_DATA share/nearsight)

install(TARGETS nearsight RUNTIME DESTINATION bin)
# The assets as the game reads them; the icons are installed where desktops look for them instead.
# The levels go with their Tiled project (its tileset's pictures and object types), so that a copy
# of the installed levels opens in Tiled as a level pack to start from; the routes that the
# levels' solutions are made from, the folder's notes and an author's Tiled session belong to the
# source tree.
install(DIRECTORY assets/levels assets/sprites assets/sounds
  DESTINATION ${NEARSIGHT_INSTALL_DATA}/assets
  PATTERN routes EXCLUDE
  PATTERN README.md EXCLUDE
  PATTERN *.tiled-session EXCLUDE)

install(FILES packaging/nearsight.desktop DESTINATION share/applications)
# The sprite tool draws the icon at each size into nearsight-SIZE.png: each goes into the hicolor
# theme's directory of its size.
file(GLOB NEARSIGHT_ICONS ${PROJECT_SOURCE_DIR}/assets/icons/nearsight-*.png)
foreach(icon IN LISTS NEARSIGHT_ICONS)
  get_filename_component(icon_name ${icon} NAME)
  string(REGEX MATCH "^nearsight-([0-9]+)\\.png$" icon_match ${icon_name})
  if(NOT icon_match)
    message(FATAL_ERROR "${icon}: an icon's name must be nearsight-SIZE.png")
  endif()
  set(size ${CMAKE_MATCH_1})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME nearsight.png)
endforeach()

install(FILES README.md packaging/copyright DESTINATION share/doc/nearsight)

# The Debian package: cpack -G DEB in the build directory, or the `package` target.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nearsight)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Nearsight developers")
set(CPACK_PACKAGE_CONTACT "Nearsight maintainers <maintainers@users.noreply.c-seed-5a2fad5b.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top-down maze game where you see only what is near you")
# Wrapped as a Debian description is, one line of it a line here.
set(CPACK_PACKAGE_DESCRIPTION [=[
Nearsight is a small top-down maze game for gamepads. You steer one avatar
with the left stick through a fixed sequence of rooms, and you see the maze
only near you: walls, spikes and blocks sink into the dark with their
distance from you, keys and creepers fade in as you approach, and a room's
flag stays hidden until you have once been near it. Spikes, creepers,
crushing blocks and orbiting walls stand in the way; locked walls open once
every key of the room is taken. A timer counts the whole run, from the title
screen to the last of twelve levels.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package carries the game, not its debugging symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from what the binary links (dpkg-shlibdeps); the fonts are found at run
# time through fontconfig, which no linker sees.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
include(CPack)
