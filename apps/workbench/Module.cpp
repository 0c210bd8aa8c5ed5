/*
 * Finds and opens plug-in shared libraries. The default paths are tried in order: the library
 * folder beside the running program, the build tree, then the install path. OpenModule loads a
 * file with dlopen, resolves its four entry points and hands them to the class registry, which can
 * refuse them.
 */
#include "Module.h"
#include <dlfcn.h>
#include <unistd.h>
#include <filesystem>

namespace {
bool Exists(const std::string& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::exists(p, ec);
}

// `name` in the library folder beside the running program: the install's
// library folder (bin/../lib, or lib64 or a multiarch folder where the
// install put it there) or the build tree's lib/. Empty when it is not there.
std::string BesideProgram(const char* name) {
    std::error_code ec;
    // /proc/self/exe holds the running program's real path; when it cannot be read, nothing counts
    // as beside the program.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // For /opt/x/bin/nimbrel-workbench the prefix is /opt/x, so /opt/x/<install libdir>/name is
    // tried, then /opt/x/lib/name.
    const std::filesystem::path prefix = self.parent_path().parent_path();
    for (const char* libDir : {NIMBREL_INSTALL_LIBDIR, "lib"}) {
        std::string beside = (prefix / libDir / name).string();
        if (Exists(beside)) return beside;
    }
    return {};
}
} // namespace

std::string DefaultModulePath() {
    if (std::string beside = BesideProgram("libNimbrelControls.so"); !beside.empty()) return beside;
    if (Exists(NIMBREL_BUILD_MODULE_PATH)) return NIMBREL_BUILD_MODULE_PATH;
    // The install path is returned even when it does not exist, so the failure surfaces when the
    // module is opened.
    return NIMBREL_INSTALL_MODULE_PATH;
}

std::string DefaultClientPath(const std::string& modulePath) {
    constexpr const char* kName = "libNimbrelDemoClient.so";
    std::string besideModule = (std::filesystem::path(modulePath).parent_path() / kName).string();
    if (Exists(besideModule)) return besideModule;
    if (std::string beside = BesideProgram(kName); !beside.empty()) return beside;
    if (Exists(NIMBREL_BUILD_CLIENT_PATH)) return NIMBREL_BUILD_CLIENT_PATH;
    return NIMBREL_INSTALL_CLIENT_PATH;
}

bool OpenModule(const std::string& path, LoadedModule& module, std::string& error) {
    // RTLD_NOW resolves every symbol at load, so unresolved dependencies fail here rather than at
    // a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : "cannot open " + path;
        return false;
    }
    ModuleEntries e;
    e.LibDescription = reinterpret_cast<const char* (*)()>(dlsym(handle, "LibDescription"));
    e.LibNumberClasses = reinterpret_cast<int (*)()>(dlsym(handle, "LibNumberClasses"));
    e.LibClassDesc = reinterpret_cast<ClassDesc* (*)(int)>(dlsym(handle, "LibClassDesc"));
    e.LibVersion = reinterpret_cast<ULONG (*)()>(dlsym(handle, "LibVersion"));
    // A missing symbol stays null; the registry's refusal is reported as a missing entry point and
    // the library is closed again, leaving `module` untouched.
    if (!GetClassRegistry().RegisterModule(e)) {
        error = path + ": not a plug-in module (an entry point is missing)";
        dlclose(handle);
        return false;
    }
    module.handle = handle;
    module.entries = e;
    module.path = path;
    return true;
}
