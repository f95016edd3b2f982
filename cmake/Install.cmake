# What `cmake --install` lays out under the prefix, and the Debian package CPack makes of it.
include(GNUInstallDirs)

# The programs find the libraries they share (the audio engine, the component system) and the
# control module and the practice window's module in the prefix's lib/orvex, wherever the prefix is.
set(orvex_libdir lib/orvex)
set_target_properties(orvex-host soundexpand PROPERTIES INSTALL_RPATH "$ORIGIN/../${orvex_libdir}")
set_target_properties(orvex orvex_window_module orvex_audio orvex_com PROPERTIES
  INSTALL_RPATH "$ORIGIN")
install(TARGETS orvex-host soundexpand RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS orvex_audio orvex_com LIBRARY DESTINATION ${orvex_libdir})
install(TARGETS orvex orvex_window_module LIBRARY DESTINATION ${orvex_libdir})

# The demo library and the desktop entry are installed by the folders that make them. A user
# cannot write beside an installed sound, so the library's MP3 is expanded where it is
# installed (the Debian package then carries the WAV too).
install(CODE "execute_process(COMMAND \"$<TARGET_FILE:soundexpand>\" -x
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/orvex/demo\")")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvex)
set(CPACK_PACKAGE_VENDOR "Orvex")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "practice accompaniment: tabla loops at any tempo, with the tala cycle drawn")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvex maintainers <maintainers@users.noreply.c-seed-673d1342.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link, found by dpkg-shlibdeps; those they load on first need, which
# dpkg-shlibdeps cannot see, by the packages that hold them here; and the font the display asks
# for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(orvex_depends fonts-liberation)
foreach(soname libsndfile.so.1 libfontconfig.so.1 libfreetype.so.6 libpng16.so.16 libelf.so.1)
  execute_process(COMMAND dpkg-query -S "*/${soname}" OUTPUT_VARIABLE owner
                  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "^[^:,]+" package "${owner}")
  if(package)
    list(APPEND orvex_depends ${package})
  endif()
endforeach()
list(REMOVE_DUPLICATES orvex_depends)
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${orvex_depends})
include(CPack)
