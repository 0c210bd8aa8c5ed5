# cmake -P: install, check what was installed, build the client against the
# installed package, run it.
set(prefix ${WORK_DIR}/prefix)
set(clientBuild ${WORK_DIR}/client)
set(runDir ${WORK_DIR}/run)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${runDir})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result WORKING_DIRECTORY ${runDir})
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${result}): ${command}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The module's internal headers stay out of the package.
set(includeDir ${prefix}/include/NimbrelControls)
foreach(internal ModuleServices.h StringIds.h StringTable.h DialogTemplatesText.h Controller/ExprNoise.h
        Noise/LatticeNoise.h Noise/NoiseMath.h Noise/NoiseTables.h Noise/RuntimeRandom.h
        VozazEvu/VozazEvuInternal.h VozazEvu/WalkLayout.h VozazEvu/LargeBlock.h VozazEvu/GridMath.h)
    if(EXISTS ${includeDir}/${internal})
        message(FATAL_ERROR "internal header installed: ${internal}")
    endif()
endforeach()
file(GLOB_RECURSE internals ${includeDir}/*Internal.h)
if(internals)
    message(FATAL_ERROR "internal headers installed: ${internals}")
endif()
# The versioned module with its soname link and the unversioned link.
foreach(library libNimbrelControls.so.2 libNimbrelControls.so libNimbrelHost.so.2 libNimbrelPlatform.so.2)
    file(GLOB found ${prefix}/lib*/${library})
    if(NOT found)
        message(FATAL_ERROR "not installed: ${library}")
    endif()
endforeach()

set(clientOptions -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
run(${CMAKE_COMMAND} -S ${CLIENT_SOURCE_DIR} -B ${clientBuild} ${clientOptions})
run(${CMAKE_COMMAND} --build ${clientBuild})
run(${clientBuild}/knot_client ${runDir}/knot.nbs)

# The string loader and the descriptor getters do not link from a client.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${clientBuild} --target internal_probe
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
    message(FATAL_ERROR "a client linked the module's internal GetString and descriptor getters")
endif()

# The package config checks the version a client asks for.
file(WRITE ${WORK_DIR}/too-new/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(TooNew LANGUAGES NONE)
find_package(NimbrelControls 2.0 CONFIG REQUIRED)
")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/too-new -B ${WORK_DIR}/too-new/build -DCMAKE_PREFIX_PATH=${prefix}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
    message(FATAL_ERROR "a request for version 2.0 found the 1.x package")
endif()
