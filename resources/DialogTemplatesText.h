#pragma once
// The text of resources/dialogs.txt, compiled in by resources/dialogs.cmake;
// the module registers it under its instance handle at start-up
// (nimbrel::platform::RegisterDialogTemplates).
const char* NimbrelDialogTemplateText();
