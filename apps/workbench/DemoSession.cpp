/*
 * Opens the module and then the demo client, which is located from the module's path. It finds the
 * client's NimbrelDemoEmitter export and uses it to reach the IDemoEmitter behind a plug-in
 * reference target. CreateEmitter builds the emitter and its four controls from the class
 * descriptors the two libraries publish and hands the controls over. When the hand-over fails, it
 * frees the objects it made. Open must succeed before Emitter or CreateEmitter return anything.
 */
#include "DemoSession.h"
#include <dlfcn.h>
#include <cstring>
#include "Commands.h"

bool DemoSession::Open(const CommandLine& cl, std::string& error) {
    const std::string modulePath = cl.modulePath.empty() ? DefaultModulePath() : cl.modulePath;
    if (!OpenModule(modulePath, module, error)) return false;
    // The client's path is derived from the module's resolved path, so the client can only be
    // opened after the module.
    const std::string clientPath = DefaultClientPath(module.path);
    if (!OpenModule(clientPath, client, error)) return false;
    emitterOf =
        reinterpret_cast<IDemoEmitter* (*)(ReferenceTarget*)>(dlsym(client.handle, "NimbrelDemoEmitter"));
    if (!emitterOf) {
        error = clientPath + ": not the demo client (NimbrelDemoEmitter is missing)";
        return false;
    }
    return true;
}

ClassDesc* DemoSession::FindClass(const ModuleEntries& entries, const char* name) const {
    // This is a linear search by class name: the first match wins, and descriptors or names that
    // are null are skipped.
    for (int i = 0; i < entries.LibNumberClasses(); ++i) {
        ClassDesc* cd = entries.LibClassDesc(i);
        if (cd && cd->ClassName() && std::strcmp(cd->ClassName(), name) == 0) return cd;
    }
    return nullptr;
}

IDemoEmitter* DemoSession::Emitter(ReferenceTarget* target) const {
    // Returns null for a null target, and before Open has found the export.
    return target && emitterOf ? emitterOf(target) : nullptr;
}

ReferenceTarget* DemoSession::CreateEmitter(std::string& error) {
    ClassDesc* emitterDesc = FindClass(client.entries, "Demo Emitter");
    ClassDesc* curveDesc = FindClass(module.entries, "AFC Control");
    ClassDesc* gradientDesc = FindClass(module.entries, "Gradient Control");
    ClassDesc* controllerDesc = FindClass(module.entries, "AFC Controller");
    if (!emitterDesc || !curveDesc || !gradientDesc || !controllerDesc) {
        error = "a class the demo needs is not published by the module or the client";
        return nullptr;
    }
    auto make = [](ClassDesc* cd) { return static_cast<ReferenceTarget*>(cd->Create(FALSE)); };
    ReferenceTarget* emitter = make(emitterDesc);
    ReferenceTarget* size = make(curveDesc);
    // Size and opacity are two separate instances of the same curve class.
    ReferenceTarget* opacity = make(curveDesc);
    ReferenceTarget* gradient = make(gradientDesc);
    ReferenceTarget* controller = make(controllerDesc);
    IDemoEmitter* e = Emitter(emitter);
    if (e && e->AdoptControls(size, opacity, gradient, controller)) return emitter;
    error = "the demo emitter did not take its controls";
    // Whatever the emitter did not take is still ours to free.
    for (ReferenceTarget* t : {controller, gradient, opacity, size})
        if (t && t->NumDependents() == 0) t->DeleteThis();
    if (emitter) emitter->DeleteThis();
    return nullptr;
}
