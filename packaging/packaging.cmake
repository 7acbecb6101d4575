# Installation of the desktop integration and the .deb package.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zelk-node-setup.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48)
    set(icon ${CMAKE_CURRENT_LIST_DIR}/icons/zelk-node-setup-${size}.png)
    if(EXISTS ${icon})
        install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME zelk-node-setup.png)
    endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelk-node-setup)
set(CPACK_PACKAGE_VENDOR "Zelk Systems")
set(CPACK_PACKAGE_CONTACT "Zelk Systems <support@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Finds Zelk devices on the local network, sets their IP addresses and opens their web pages")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.com")
# The shared libraries are found by dpkg-shlibdeps; the platform plugins Qt loads at run time
# are not linked, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, xdg-utils")
include(CPack)
