# What is installed besides the programs, and the two .deb packages cpack builds:
#   zelk-node-setup  the window program, zelkctl, their manual pages, the desktop entry,
#                    icons and AppStream metainfo (component "application");
#   zelk-devsim      the device simulator and its manual page (component "devsim").
# The version carries a Debian revision: 1.0.2.0-1.
set(ZELK_DEB_REVISION 1)

# Manual pages, compressed as Debian installs them.
set(man_pages zelk-node-setup.1:application zelkctl.1:application zelk-devsim.1:devsim)
foreach(entry ${man_pages})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 page)
    list(GET parts 1 component)
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
                       COMMAND gzip -9nc ${source} > ${compressed}
                       DEPENDS ${source} VERBATIM)
    list(APPEND compressed_pages ${compressed})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endforeach()
add_custom_target(zelk_man_pages ALL DEPENDS ${compressed_pages})

install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT application)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelk-devsim COMPONENT devsim)

if(ZELK_BUILD_GUI)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/zelk-node-setup.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT application)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/com.example.zelk_node_setup.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT application)
    foreach(size 16 32 48 64 128 256)
        install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/zelk-node-setup-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME zelk-node-setup.png COMPONENT application)
    endforeach()
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/zelk-node-setup.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT application)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL application devsim)
set(CPACK_PACKAGE_NAME zelk-node-setup)
set(CPACK_PACKAGE_VENDOR "Zelk Systems")
set(CPACK_PACKAGE_CONTACT "Zelk Systems <support@example.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
if(NOT CMAKE_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
    message(STATUS "The window names ${CMAKE_INSTALL_FULL_DOCDIR}/README.md; for the .deb, "
                   "configure with -DCMAKE_INSTALL_PREFIX=/usr")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZELK_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.com")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_APPLICATION_PACKAGE_NAME zelk-node-setup)
set(CPACK_COMPONENT_APPLICATION_DESCRIPTION
    "Finds Zelk devices on the local network, sets their IP addresses and opens their web pages
Zelk Node Setup lists the Zelk serial-port and terminal-server devices that answer a
multicast request on the local network, gives a device its IP address, subnet mask and
gateway by its MAC address, and opens its web pages. zelkctl does the same from the
command line, for scripts and for setting up many devices from a CSV file.")
# The shared libraries are found by dpkg-shlibdeps; the platform plugins Qt loads at run
# time are not linked, so they are named here.
if(ZELK_BUILD_GUI)
    set(CPACK_DEBIAN_APPLICATION_PACKAGE_DEPENDS "qt6-qpa-plugins, xdg-utils")
endif()

set(CPACK_DEBIAN_DEVSIM_PACKAGE_NAME zelk-devsim)
set(CPACK_DEBIAN_DEVSIM_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_DEVSIM_DESCRIPTION
    "Simulated Zelk devices, for testing and demonstrating Zelk Node Setup
zelk-devsim plays any number of Zelk devices in one process: it answers discovery, takes
address assignments and serves a web page per device, and can be told to misbehave. Run
it only inside a private network namespace, never on a real network.")
include(CPack)
