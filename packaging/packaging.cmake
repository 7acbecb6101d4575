# What is installed besides the programs: manual pages, the README the About box names,
# zelkctl's bash completion, and for the window its desktop entry, icons and AppStream
# metainfo. The Debian source package in debian/ sorts them into its three packages
# (docs/packaging.md).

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

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT application)
# bash-completion's own folder for completions loaded on demand.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zelkctl.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zelkctl
        COMPONENT application)

if(ZELK_BUILD_GUI)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/com.example.zelk_node_setup.desktop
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
