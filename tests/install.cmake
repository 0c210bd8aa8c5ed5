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
