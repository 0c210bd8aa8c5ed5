// Class descriptors and the host's class registry.
#include "host/ClassDesc.h"
#include <dlfcn.h>
#include <algorithm>
#include "host/ParamBlock2.h"
#include "ParamBlockImpl.h"

void ClassDesc2::AddParamBlockDesc(ParamBlockDesc2* pbd) {
    // Null and already-added descriptors are ignored, so the list keeps its first-added order
    // without duplicates.
    if (pbd && std::find(pbDescs_.begin(), pbDescs_.end(), pbd) == pbDescs_.end()) pbDescs_.push_back(pbd);
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDesc(int i) const {
    // An index outside the list answers null.
    return i >= 0 && i < NumParamBlockDescs() ? pbDescs_[size_t(i)] : nullptr;
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDescByID(BlockID id) const {
    // Answers the first descriptor, in the order they were added, whose ID matches.
    for (ParamBlockDesc2* d : pbDescs_)
        if (d->ID == id) return d;
    return nullptr;
}

void ClassDesc2::MakeAutoParamBlocks(ReferenceMaker* owner) {
    if (!owner) return;
    for (ParamBlockDesc2* d : pbDescs_) {
        // Only descriptors flagged P_AUTO_CONSTRUCT get a block. Each one is created for the owner
        // and referenced at its own ref_no for FOREVER.
        if (!(d->flags & P_AUTO_CONSTRUCT)) continue;
        owner->MakeRefByID(FOREVER, d->ref_no, CreateParameterBlock2(d, owner));
    }
}

ClassRegistry::ClassRegistry() {
    // The two built-in parameter-block classes are registered before any module, so Find reaches
    // them first.
    AddClass(GetClassicParamBlockDesc());
    AddClass(GetParamBlock2Desc());
}

ClassRegistry::~ClassRegistry() = default;

BOOL ClassRegistry::RegisterModule(const ModuleEntries& e) {
    // All four entry points are required; otherwise nothing is registered.
    if (!e.LibDescription || !e.LibNumberClasses || !e.LibClassDesc || !e.LibVersion) return FALSE;
    const void* key = reinterpret_cast<const void*>(e.LibClassDesc);
    // A module is known by the address of its LibClassDesc, so registering it again answers TRUE
    // and adds nothing.
    if (std::find(modules_.begin(), modules_.end(), key) != modules_.end()) return TRUE;
    modules_.push_back(key);
    int n = e.LibNumberClasses();
    for (int i = 0; i < n; ++i)
        if (ClassDesc* cd = e.LibClassDesc(i)) AddClass(cd);
    return TRUE;
}

BOOL ClassRegistry::LoadModule(const char* path, std::string* error) {
    // RTLD_NOW resolves every symbol at load time, so a module with unresolved references fails
    // here rather than at a later call.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) *error = dlerror();
        return FALSE;
    }
    ModuleEntries e;
    e.LibDescription = reinterpret_cast<const char* (*)()>(dlsym(handle, "LibDescription"));
    e.LibNumberClasses = reinterpret_cast<int (*)()>(dlsym(handle, "LibNumberClasses"));
    e.LibClassDesc = reinterpret_cast<ClassDesc* (*)(int)>(dlsym(handle, "LibClassDesc"));
    e.LibVersion = reinterpret_cast<ULONG (*)()>(dlsym(handle, "LibVersion"));
    if (!RegisterModule(e)) {
        if (error) *error = std::string(path) + ": not a plug-in module (an entry point is missing)";
        // On failure the library is closed; on success the handle is kept in handles_, so the
        // module stays loaded while its descriptors are in the registry.
        dlclose(handle);
        return FALSE;
    }
    handles_.push_back(handle);
    return TRUE;
}

void ClassRegistry::AddClass(ClassDesc* cd) {
    if (cd && std::find(classes_.begin(), classes_.end(), cd) == classes_.end()) classes_.push_back(cd);
}

void ClassRegistry::RemoveClass(ClassDesc* cd) {
    // Removes every occurrence; AddClass never stores a duplicate.
    std::erase(classes_, cd);
}

ClassDesc* ClassRegistry::Find(SClass_ID sclass, const Class_ID& cid) const {
    // A linear search that answers the first registered match.
    for (ClassDesc* cd : classes_)
        if (cd->SuperClassID() == sclass && cd->ClassID() == cid) return cd;
    return nullptr;
}

ClassRegistry& GetClassRegistry() {
    // A function-local static, built on first use with thread-safe initialisation.
    static ClassRegistry registry;
    return registry;
}
