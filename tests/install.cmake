# Installs the package into a prefix inside the build tree, then configures,
# builds and runs a tiny client plug-in against it (find_package only).
add_test(NAME install.client
    COMMAND ${CMAKE_COMMAND}
        -DBUILD_DIR=${CMAKE_BINARY_DIR}
        -DCLIENT_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/install_client
        -DWORK_DIR=${CMAKE_BINARY_DIR}/install-check
        -DGENERATOR=${CMAKE_GENERATOR}
        -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
        -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
        "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}"
        "-DEXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
        -P ${CMAKE_CURRENT_SOURCE_DIR}/install_client/RunInstallCheck.cmake)
set_tests_properties(install.client PROPERTIES LABELS "install" TIMEOUT 600 RUN_SERIAL TRUE)

# The installed programs run from a fresh prefix: every library they load is
# installed, and none comes from the build tree.
add_test(NAME install.programs
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/install-programs
            -P ${CMAKE_CURRENT_SOURCE_DIR}/workbench/CheckInstalledPrograms.cmake)
# Both install tests install from the same build tree, one at a time.
set_tests_properties(install.programs PROPERTIES LABELS "install" TIMEOUT 600 RUN_SERIAL TRUE)
