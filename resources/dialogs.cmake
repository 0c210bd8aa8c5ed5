# The dialog templates are compiled into the module as their text; the module
# registers them under its instance handle at start-up
# (nimbrel::platform::RegisterDialogTemplates).
set(NIMBREL_DIALOGS_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/dialogs.txt)
set(NIMBREL_DIALOGS_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/DialogTemplatesText.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NIMBREL_DIALOGS_SOURCE})
file(READ ${NIMBREL_DIALOGS_SOURCE} NIMBREL_DIALOGS_TEXT)
file(CONFIGURE OUTPUT ${NIMBREL_DIALOGS_GENERATED} CONTENT
"// Generated from resources/dialogs.txt; do not edit.
#include \"DialogTemplatesText.h\"

const char* NimbrelDialogTemplateText() {
    return R\"NIMBREL_DIALOGS(@NIMBREL_DIALOGS_TEXT@)NIMBREL_DIALOGS\";
}
" @ONLY)
target_sources(nimbrel_resources PRIVATE ${NIMBREL_DIALOGS_GENERATED})
