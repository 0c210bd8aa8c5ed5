#pragma once
// Opening the plug-in module the way the host does: dlopen, the four entry
// points, and the class registry filled from them.
#include <string>
#include "host/ClassDesc.h"

struct LoadedModule {
    void* handle = nullptr;
    ModuleEntries entries;
    std::string path;
};

// The module path: --module if given, else the module beside the workbench
// (../lib), the build tree's module, the installed one.
std::string DefaultModulePath();
// The demo client plug-in: beside the module, beside the workbench (../lib),
// the build tree's, the installed one.
std::string DefaultClientPath(const std::string& modulePath);
// Opens the module (or any plug-in module) and registers its classes. False with `error` set when the
// file cannot be opened or an entry point is missing.
bool OpenModule(const std::string& path, LoadedModule& module, std::string& error);
