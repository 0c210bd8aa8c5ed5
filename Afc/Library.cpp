// The top of the module: entry points, class descriptors and the one
// ordered start-up of the module.
#include "Library.h"
#include "Common/TimeChangeList.h"
#include <dlfcn.h>
#include "ModuleServices.h"
#include "AFC/AFCCtl.h"
#include "AFC/AFCKnot.h"
#include "Controller/AFCControl.h"
#include "Controller/ExprNoise.h"
#include "Gradient/GradCtl.h"
#include "StringTable.h"
#include "host/Core.h"
#include "Noise/Noise.h"
#include "Noise/NoiseTables.h"
#include "VozazEvu/VozazEvuInternal.h"
#include "platform/Resources.h"
#include "platform/CommonControls.h"
#include "DialogTemplatesText.h"
#include "ImageTable.h"

namespace {
// "NBUtil" and "Nimbrel" are the categories under which the host lists the classes.
constexpr const char* kCategory = "NBUtil";

// What every descriptor of the module answers alike.
template <typename Base> class NimbrelClassDesc : public Base {
public:
    int IsPublic() override { return 0; }
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    int BeginCreate(Interface*) override { return 0; }
    int EndCreate(Interface*) override { return 0; }
    BOOL OkToCreate(Interface*) override { return TRUE; }
    BOOL HasClassParams() override { return FALSE; }
    void EditClassParams(HWND) override {}
    void ResetClassParams(BOOL) override {}
};

class AFCKnotClassDesc : public NimbrelClassDesc<ClassDesc2> {
public:
    void* Create(BOOL) override { return static_cast<ReferenceTarget*>(new AFCKnot(0.0f, 1.0f, Smooth)); }
    const char* ClassName() override { return GetString(IDS_AFCKNOT_CLASS_NAME); }
    Class_ID ClassID() override { return AFCKNOT_CLASS_ID; }
    const char* Category() override { return kCategory; }
    const char* InternalName() override { return "AFCKnot"; }
    HINSTANCE HInstance() override { return hInstance; }
};

class AFCCtlClassDesc : public NimbrelClassDesc<ClassDesc2> {
public:
    void* Create(BOOL) override {
        return static_cast<ReferenceTarget*>(new AFCCtl(0.0f, 1.0f, 0.0f, 1.0f, "AFC"));
    }
    const char* ClassName() override { return GetString(IDS_AFCCTL_CLASS_NAME); }
    Class_ID ClassID() override { return AFCCTL_CLASS_ID; }
    const char* Category() override { return kCategory; }
    const char* InternalName() override { return "AFCCtl"; }
    HINSTANCE HInstance() override { return hInstance; }
};

class GradKeyClassDesc : public NimbrelClassDesc<ClassDesc2> {
public:
    void* Create(BOOL) override {
        return static_cast<ReferenceTarget*>(new GradKey(0.0f, Color(1.0f, 1.0f, 1.0f)));
    }
    const char* ClassName() override { return GetString(IDS_GRADKEY_CLASS_NAME); }
    Class_ID ClassID() override { return GRADKEY_CLASS_ID; }
    const char* Category() override { return kCategory; }
    const char* InternalName() override { return "GradKey"; }
    HINSTANCE HInstance() override { return hInstance; }
};

class GradCtlClassDesc : public NimbrelClassDesc<ClassDesc2> {
public:
    void* Create(BOOL) override {
        return static_cast<ReferenceTarget*>(
            new GradCtl(0.0f, 1.1f, Color(1.0f, 1.0f, 1.0f), Color(0.0f, 0.0f, 0.0f), CStr("Gradient")));
    }
    const char* ClassName() override { return GetString(IDS_GRADCTL_CLASS_NAME); }
    Class_ID ClassID() override { return GRADCTL_CLASS_ID; }
    const char* Category() override { return kCategory; }
    const char* InternalName() override { return "Gradient"; }
    HINSTANCE HInstance() override { return hInstance; }
};

class VozazEvuClassDesc : public NimbrelClassDesc<ClassDesc> {
public:
    // Not a new object: every caller shares the module's one accelerator.
    void* Create(BOOL) override { return static_cast<ReferenceTarget*>(GetNewRRay()); }
    const char* ClassName() override { return GetString(IDS_VOZAZEVU_CLASS_NAME); }
    Class_ID ClassID() override { return VOZAZEVU_CLASS_ID; }
    const char* Category() override { return "Nimbrel"; }
};

class AFCControlClassDesc : public NimbrelClassDesc<ClassDesc> {
public:
    void* Create(BOOL) override { return static_cast<ReferenceTarget*>(new AFCControl()); }
    const char* ClassName() override { return GetString(IDS_AFCCONTROL_CLASS_NAME); }
    Class_ID ClassID() override { return AFCCONTROL_CLASS_ID; }
    const char* Category() override { return kCategory; }
};

// The module's own handle: the base address of the object that holds this code.
HINSTANCE OwnModuleHandle() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnModuleHandle), &info) || !info.dli_fbase) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

// The one static object of the module. Its constructor performs the
// start-up in its documented order; function-local statics make each step's
// objects exist exactly when the step runs, and they are destroyed in reverse.

class ModuleStartup {
public:
    ModuleStartup() {
        // Curve: knot's old layouts (constants in AFCKnot.cpp), descriptors 0
        // and 1, the "AFC Knot" block description, the editors' time-change list.
        GetAFCKnotDesc();
        GetAFCCtlDesc();
        GetAFCKnotPBDesc();
        TheEditorTimeList();

        // Controller: descriptor 5.
        GetAFCControlDesc();
        InstallExpressionNoise();

        // Gradient: the key's old layout and its "GRD Key" block description
        // (GradKey.cpp), then descriptors 2 and 3.
        GetGradKeyDesc();
        GetGradKeyPBDesc();
        GetGradCtlDesc();

        // Ray accelerator: the module's one VozazEvu and descriptor 4.
        VozazEvuStartup();
        GetVozazEvuDesc();

        // The wide noise tables, then (after the application object) the
        // standard ones; the standard build leaves the generator seeded with 1.
        BuildWideNoiseTables();
        BuildStandardNoiseTables();

        // The application object's start-up hook.
        InitInstance();
    }
    ~ModuleStartup() {
        // The clipboards' copies go first, while the descriptors, block
        // descriptions and host services they use still exist: a curve's copy
        // holds a controller of its own, so the owners' clipboards are
        // emptied before the controllers'.
        AFCCtl::ClearClipboard();
        GradCtl::ClearClipboard();
        AFCControl::ClearClipboard();
        VozazEvuShutdown();
        nimbrel::platform::UnregisterResources(hInstance);
        UnregisterStringTable(hInstance);
    }

private:
    static void InitInstance() {
        hInstance = OwnModuleHandle();
        // The module's resources live under its instance handle.
        RegisterStringTable(hInstance, nimbrelStringTable, nimbrelStringTableCount);
        nimbrel::platform::RegisterDialogTemplates(hInstance, NimbrelDialogTemplateText());
        nimbrel::platform::RegisterPngImages(hInstance, nimbrelImageTable, nimbrelImageTableCount);
        InitCustomControls(hInstance);
        InitCommonControls();
    }
};

ModuleStartup theModule;
} // namespace

ClassDesc2* GetAFCKnotDesc() {
    static AFCKnotClassDesc desc;
    return &desc;
}
ClassDesc2* GetAFCCtlDesc() {
    static AFCCtlClassDesc desc;
    return &desc;
}
ClassDesc2* GetGradKeyDesc() {
    static GradKeyClassDesc desc;
    return &desc;
}
ClassDesc2* GetGradCtlDesc() {
    static GradCtlClassDesc desc;
    return &desc;
}
ClassDesc* GetVozazEvuDesc() {
    static VozazEvuClassDesc desc;
    return &desc;
}
ClassDesc* GetAFCControlDesc() {
    static AFCControlClassDesc desc;
    return &desc;
}

NIMBREL_ENTRY const char* LibDescription() {
    return "Nimbrel Custom Controls";
}

NIMBREL_ENTRY int LibNumberClasses() {
    return 6;
}

NIMBREL_ENTRY ClassDesc* LibClassDesc(int i) {
    switch (i) {
    case 0:
        return GetAFCKnotDesc();
    case 1:
        return GetAFCCtlDesc();
    case 2:
        return GetGradKeyDesc();
    case 3:
        return GetGradCtlDesc();
    case 4:
        return GetVozazEvuDesc();
    case 5:
        return GetAFCControlDesc();
    default:
        return nullptr;
    }
}

// Release 4000 in the upper 16 bits, plug-in interface 8, SDK revision 0.
NIMBREL_ENTRY ULONG LibVersion() {
    return 0x0FA00800;
}
