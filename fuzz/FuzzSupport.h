#pragma once
// Shared by the fuzz targets: the module registered once, message boxes
// answered silently and counted, a private scratch file, and the module's
// objects evaluated and saved the way a client would.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "AFC/AFCCtl.h"
#include "Controller/AFCControl.h"
#include "Gradient/GradCtl.h"
#include "host/Host.h"
#include "Library.h"
#include "platform/Responder.h"

namespace fuzz {

inline void Check(bool ok) {
    if (!ok) std::abort();
}

// Registers the module's classes and installs a responder that answers every
// message box silently; MessageBoxes() counts the boxes since the last call.
inline nimbrel::platform::ScriptedResponder& Setup() {
    static nimbrel::platform::ScriptedResponder responder;
    static bool done = [] {
        RegisterNimbrelControls();
        nimbrel::platform::SetResponder(&responder);
        return true;
    }();
    (void)done;
    return responder;
}

inline std::size_t MessageBoxes() {
    auto& r = Setup();
    std::size_t n = r.messageBoxes.size();
    r.messageBoxes.clear();
    return n;
}

// A file of this process's own, written with `data`.
inline const std::string& ScratchFile(const char* name) {
    static const std::string dir = [] {
        // Memory-backed when the system has it: the targets write a file per run.
        char shm[] = "/dev/shm/nimbrel_fuzz.XXXXXX";
        char tmp[] = "/tmp/nimbrel_fuzz.XXXXXX";
        if (mkdtemp(shm)) return std::string(shm);
        if (mkdtemp(tmp)) return std::string(tmp);
        std::abort();
    }();
    static std::string path;
    path = dir + "/" + name;
    return path;
}

inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size)) std::abort();
    std::fclose(f);
}

// The scene of one object and what it references.
inline std::vector<std::uint8_t> SavedScene(ReferenceTarget* object) {
    std::vector<std::uint8_t> bytes;
    Check(SaveScene({object}, bytes) == IO_OK);
    return bytes;
}

// Evaluates an object of the module as clients do; others are left alone.
inline void Evaluate(ReferenceTarget* object) {
    const Class_ID id = object->ClassID();
    const float params[] = {-1.0f, 0.0f, 0.001f, 0.25f, 0.5f, 0.999f, 1.0f, 2.0f};
    if (id == AFCCTL_CLASS_ID) {
        auto* curve = static_cast<AFCCtl*>(object);
        Interval valid = FOREVER;
        curve->Update(0, valid);
        for (float x : params) {
            curve->GetValue(0, x);
            curve->GetValueNoClamp(0, x);
            curve->GetControllerValue(0, x, nullptr, 0, Point3(1.0f, 2.0f, 3.0f), 5.0f,
                                      Point3(0.0f, 1.0f, 0.0f));
        }
    } else if (id == GRADCTL_CLASS_ID) {
        auto* grad = static_cast<GradCtl*>(object);
        grad->Update(0);
        for (float x : params) {
            grad->GetValue(0, x);
            grad->GetControllerValue(0, x, nullptr, 0, Point3(1.0f, 2.0f, 3.0f), 5.0f,
                                     Point3(0.0f, 1.0f, 0.0f));
        }
    } else if (id == AFCCONTROL_CLASS_ID) {
        auto* control = static_cast<AFCControl*>(object);
        for (float x : params)
            control->GetValue(0, x, nullptr, 0, Point3(x, 2.0f, 3.0f), 5.0f, Point3(0.0f, x, 0.0f));
    }
}

} // namespace fuzz
