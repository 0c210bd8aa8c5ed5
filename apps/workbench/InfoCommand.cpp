// nimbrel-workbench info: what the module says about itself.
#include <cstdio>
#include "Commands.h"
#include "Module.h"

// Opens the module, then prints its path, description, version fields and one row per class
// descriptor; it returns 1 when the module cannot be opened.
int RunInfo(const CommandLine& cl) {
    std::string path = cl.modulePath.empty() ? DefaultModulePath() : cl.modulePath;
    LoadedModule module;
    std::string error;
    if (!OpenModule(path, module, error)) {
        std::fprintf(stderr, "nimbrel-workbench: %s\n", error.c_str());
        return 1;
    }
    const ModuleEntries& e = module.entries;
    ULONG version = e.LibVersion();
    int count = e.LibNumberClasses();
    std::printf("module       %s\n", module.path.c_str());
    std::printf("description  %s\n", e.LibDescription());
    // The version is split by bytes: 0x00020103 prints release 2, interface 1 and revision 3.
    std::printf("version      0x%08X (release %u, interface %u, revision %u)\n", version, version >> 16,
                (version >> 8) & 0xFF, version & 0xFF);
    std::printf("classes      %d\n\n", count);
    std::printf("%-5s %-18s %-24s %-12s %s\n", "index", "class name", "class id", "super class", "category");
    for (int i = 0; i < count; ++i) {
        ClassDesc* cd = e.LibClassDesc(i);
        // An index without a descriptor still gets a row, and the listing goes on.
        if (!cd) {
            std::printf("%-5d (no descriptor)\n", i);
            continue;
        }
        Class_ID id = cd->ClassID();
        char idText[32];
        std::snprintf(idText, sizeof idText, "0x%08X, 0x%08X", id.PartA(), id.PartB());
        const char* name = cd->ClassName();
        std::printf("%-5d %-18s %-24s 0x%08X   %s\n", i, name ? name : "(null)", idText, cd->SuperClassID(),
                    cd->Category());
    }
    return 0;
}
