// nimbrel-workbench scene FILE: loads a scene file as the host does (the
// module's and the demo client's classes registered first) and lists its
// objects.
#include <cstdio>
#include <string>
#include "Commands.h"
#include "DemoSession.h"
#include "host/SceneIO.h"

namespace {
void List(ReferenceTarget* t, int depth) {
    CStr name;
    t->GetClassName(name);
    // Indents by printing an empty string padded to depth*2 spaces; roots start at depth 1, two
    // spaces.
    std::printf("%*s%s (%d reference%s)\n", depth * 2, "", name.data(), t->NumRefs(),
                t->NumRefs() == 1 ? "" : "s");
    // Descent stops after depth 9 is printed, which also bounds the walk when references form a
    // cycle.
    if (depth > 8) return;
    for (int i = 0; i < t->NumRefs(); ++i)
        if (ReferenceTarget* r = t->GetReference(i)) List(r, depth + 1);
}
} // namespace

int RunScene(const CommandLine& cl) {
    // Exit status 2 means wrong usage, and 1 means a failure to open the session or load the file.
    if (cl.rest.size() != 1) {
        std::fprintf(stderr, "usage: nimbrel-workbench scene FILE\n");
        return 2;
    }
    // The session is opened before loading, so the classes the file names are registered.
    DemoSession session;
    std::string error;
    if (!session.Open(cl, error)) {
        std::fprintf(stderr, "nimbrel-workbench scene: %s\n", error.c_str());
        return 1;
    }
    std::vector<ReferenceTarget*> roots;
    if (LoadSceneFile(cl.rest[0].c_str(), roots) != IO_OK) {
        std::fprintf(stderr, "nimbrel-workbench scene: cannot load %s\n  %s\n", cl.rest[0].c_str(),
                     GetLastSceneError());
        return 1;
    }
    std::printf("scene %s: %zu root%s\n", cl.rest[0].c_str(), roots.size(), roots.size() == 1 ? "" : "s");
    for (ReferenceTarget* r : roots) List(r, 1);
    for (ReferenceTarget* r : roots) r->DeleteThis();
    return 0;
}
