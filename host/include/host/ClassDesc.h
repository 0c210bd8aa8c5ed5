#pragma once
// Class descriptors and the host's class registry. A module publishes its
// classes through its entry points; the registry reads them with one call,
// whether the module was opened with dlopen or linked into the program.
#include <memory>
#include <string>
#include <vector>
#include "host/Reference.h"

class Interface;
class ParamBlockDesc2;

class ClassDesc {
public:
    virtual ~ClassDesc() = default;
    virtual int IsPublic() = 0;
    // A new object; its address must be that of its ReferenceTarget base.
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual const char* ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const char* Category() = 0;
    virtual int BeginCreate(Interface*) { return 0; }
    virtual int EndCreate(Interface*) { return 0; }
    virtual BOOL OkToCreate(Interface*) { return TRUE; }
    virtual BOOL HasClassParams() { return FALSE; }
    virtual void EditClassParams(HWND) {}
    virtual void ResetClassParams(BOOL = FALSE) {}
    virtual const char* InternalName() { return nullptr; }
    virtual HINSTANCE HInstance() { return nullptr; }
};

// A descriptor that owns parameter-block descriptions.
class ClassDesc2 : public ClassDesc {
public:
    void AddParamBlockDesc(ParamBlockDesc2* pbd);
    int NumParamBlockDescs() const { return int(pbDescs_.size()); }
    ParamBlockDesc2* GetParamBlockDesc(int i) const;
    ParamBlockDesc2* GetParamBlockDescByID(BlockID id) const;
    // Builds every auto-constructed block of this class for `owner` and makes
    // each the owner's reference given by its description.
    void MakeAutoParamBlocks(ReferenceMaker* owner);

private:
    std::vector<ParamBlockDesc2*> pbDescs_;
};

// The four entry points of a module.
struct ModuleEntries {
    const char* (*LibDescription)() = nullptr;
    int (*LibNumberClasses)() = nullptr;
    ClassDesc* (*LibClassDesc)(int i) = nullptr;
    ULONG (*LibVersion)() = nullptr;
};

class ClassRegistry {
public:
    // The host's own classes (parameter blocks) are always registered.
    ClassRegistry();
    ~ClassRegistry();

    // Reads the module's classes through its entry points. FALSE (and nothing
    // registered) when an entry is missing. A module already registered is not
    // added twice.
    BOOL RegisterModule(const ModuleEntries& entries);
    // dlopen + RegisterModule. On failure `error` says why; the module stays
    // loaded as long as the registry lives.
    BOOL LoadModule(const char* path, std::string* error = nullptr);
    // Registers one descriptor (tests and host classes).
    void AddClass(ClassDesc* cd);
    void RemoveClass(ClassDesc* cd);

    int Count() const { return int(classes_.size()); }
    ClassDesc* Get(int i) const { return classes_[size_t(i)]; }
    ClassDesc* Find(SClass_ID sclass, const Class_ID& cid) const;

private:
    std::vector<ClassDesc*> classes_;
    std::vector<const void*> modules_;
    std::vector<void*> handles_;
};

ClassRegistry& GetClassRegistry();
