# cmake -DWORKBENCH=... -DCHECK=... -DOUT=... -P CheckPanelScreenshots.cmake
# `panel --screenshot DIR` without a display: every picture of the tour is
# there and shows a window, the preview re-rendered after the knot drag, and
# the scene written at the end loads again.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${WORKBENCH} panel --screenshot ${OUT}/shots --save-on-exit ${OUT}/end.nbsc
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "panel --screenshot failed (${result}):\n${out}\n${err}")
endif()
string(REGEX MATCHALL "preview frame [0-9]+" frames "${out}")
list(LENGTH frames count)
if(count LESS 2)
    message(FATAL_ERROR "the preview showed ${count} frame(s); the knot drag must show another:\n${out}")
endif()

# The preview and the pictures that hold it have many colours; a dialog a few.
execute_process(COMMAND ${CHECK} ${OUT}/shots
                        panel.png:8 preview.png:64 preview-after-drag.png:64 panel-editor.png:64
                        swatch-menu.png:16 curve-editor.png:8 gradient-editor.png:32 colour-picker.png:32
                        controller-emitter-distance.png controller-velocity.png vozazevu-parameters.png news.png
                        save-scene.png
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "screenshot check failed:\n${out}${err}")
endif()

execute_process(COMMAND ${WORKBENCH} scene ${OUT}/end.nbsc RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out MATCHES "Demo Emitter")
    message(FATAL_ERROR "the scene saved at the end does not load (${result}):\n${out}${err}")
endif()
file(READ ${OUT}/end.nbsc.ini presets)
if(NOT presets MATCHES "\\[Size Curve\\]")
    message(FATAL_ERROR "the presets written beside the scene lack the size curve:\n${presets}")
endif()

# The saved scene opens the panel again (--scene), with the tour's edits in it.
execute_process(COMMAND ${WORKBENCH} panel --scene ${OUT}/end.nbsc --screenshot ${OUT}/again
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT result EQUAL 0 OR NOT EXISTS ${OUT}/again/panel.png)
    message(FATAL_ERROR "panel --scene failed (${result}):\n${out}\n${err}")
endif()
