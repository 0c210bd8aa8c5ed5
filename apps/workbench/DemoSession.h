#pragma once
// The host side of the demo: the module and the demo client plug-in opened
// with dlopen, their classes registered, and the emitter with its controls
// created through the class descriptors.
#include <string>
#include "DemoClient.h"
#include "Module.h"

struct CommandLine;

class DemoSession {
public:
    DemoSession() = default;
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    // Opens the module (--module or the default) and then the client, which
    // binds to the module already loaded.
    bool Open(const CommandLine& cl, std::string& error);
    // A new emitter holding new curves, gradient and controller, every one of
    // them made by its class descriptor's Create. Null on failure.
    ReferenceTarget* CreateEmitter(std::string& error);
    // The emitter interface of a target (null when it is no demo emitter).
    IDemoEmitter* Emitter(ReferenceTarget* target) const;

    const LoadedModule& Module() const { return module; }
    const LoadedModule& Client() const { return client; }

private:
    ClassDesc* FindClass(const ModuleEntries& entries, const char* name) const;

    LoadedModule module, client;
    IDemoEmitter* (*emitterOf)(ReferenceTarget*) = nullptr;
};
