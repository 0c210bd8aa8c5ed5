# cmake --install: libraries, public headers and a package config, so that a
# client plug-in writes find_package(NimbrelControls 2 CONFIG REQUIRED); the
# version file accepts any 2.x request.
include(CMakePackageConfigHelpers)
# The host and platform stand-ins are versioned with the module: a client
# records all three sonames.
set_target_properties(NimbrelPlatform NimbrelHost PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
set(NIMBREL_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/NimbrelControls)
install(TARGETS NimbrelPlatform NimbrelHost NimbrelControls
    EXPORT NimbrelControlsTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    FILE_SET HEADERS DESTINATION ${NIMBREL_HEADER_DIR})
# The stand-ins keep their internal headers under src/: include/ is public.
install(DIRECTORY platform/include/ host/include/ DESTINATION ${NIMBREL_HEADER_DIR} FILES_MATCHING PATTERN "*.h")
# The interactive backend is a library the installed workbench loads, not
# part of the package a client builds against: no headers, no export.
if(TARGET NimbrelDesktop)
    set_target_properties(NimbrelDesktop PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
    install(TARGETS NimbrelDesktop LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
install(EXPORT NimbrelControlsTargets NAMESPACE Nimbrel:: FILE NimbrelControlsTargets.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/NimbrelControls)
configure_package_config_file(cmake/NimbrelControlsConfig.cmake.in
    ${CMAKE_BINARY_DIR}/NimbrelControlsConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/NimbrelControls)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/NimbrelControlsConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/NimbrelControlsConfig.cmake ${CMAKE_BINARY_DIR}/NimbrelControlsConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/NimbrelControls)
