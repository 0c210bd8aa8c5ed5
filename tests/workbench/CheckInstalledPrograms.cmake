# cmake -DBUILD_DIR=... -DWORK_DIR=... -P CheckInstalledPrograms.cmake
# Installs into a fresh prefix and runs the installed workbench's commands
# (info, demo, panel --screenshot) with nothing of the build tree on the
# library path: every shared object the loader maps, linked or opened with
# dlopen, must come from the prefix or the system.
set(prefix ${WORK_DIR}/prefix)
set(out ${WORK_DIR}/out)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${out})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed (${result}): ${err}")
endif()
set(workbench ${prefix}/bin/nimbrel-workbench)

# Runs the installed workbench with `ARGN` under the loader's trace; fails on
# a non-zero exit or on a library mapped from the build tree.
function(run_installed name)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH --unset=LD_PRELOAD LD_DEBUG=libs
                ${workbench} ${ARGN}
        WORKING_DIRECTORY ${out}
        RESULT_VARIABLE result OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr TIMEOUT 300)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "installed `nimbrel-workbench ${ARGN}` failed (${result}):\n${stdout}\n${stderr}")
    endif()
    # "calling init: PATH" names each object the loader initialises.
    string(REGEX MATCHALL "calling init: [^\n]+" inits "${stderr}")
    set(fromPrefix 0)
    foreach(init IN LISTS inits)
        string(REGEX REPLACE "^calling init: " "" path "${init}")
        string(FIND "${path}" "${prefix}/" inPrefix)
        string(FIND "${path}" "${BUILD_DIR}/" inBuild)
        if(inPrefix EQUAL 0)
            math(EXPR fromPrefix "${fromPrefix} + 1")
        elseif(inBuild EQUAL 0)
            message(FATAL_ERROR "installed `nimbrel-workbench ${ARGN}` loaded ${path} from the build tree")
        endif()
    endforeach()
    set(${name}_stdout "${stdout}" PARENT_SCOPE)
    set(${name}_from_prefix ${fromPrefix} PARENT_SCOPE)
endfunction()

run_installed(info info)
if(NOT info_stdout MATCHES "module       ${prefix}/[^\n]*/libNimbrelControls.so\n")
    message(FATAL_ERROR "the installed workbench did not open the installed module:\n${info_stdout}")
endif()
# Host, platform, desktop and the module at least.
if(info_from_prefix LESS 4)
    message(FATAL_ERROR "the installed workbench loaded ${info_from_prefix} libraries from ${prefix}")
endif()

run_installed(demo demo --out ${out}/demo --frames 2 --size 96x72)
foreach(written frame_000.png frame_001.png demo.gif demo.nbsc presets.ini colour.vrd)
    if(NOT EXISTS ${out}/demo/${written})
        message(FATAL_ERROR "the installed demo did not write ${written}:\n${demo_stdout}")
    endif()
endforeach()

run_installed(panel panel --screenshot ${out}/panel)
foreach(written panel.png preview.png curve-editor.png save-scene.png)
    if(NOT EXISTS ${out}/panel/${written})
        message(FATAL_ERROR "the installed panel did not write ${written}:\n${panel_stdout}")
    endif()
endforeach()
