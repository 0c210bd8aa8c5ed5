// The demo client plug-in as a host module: the four entry points and the
// emitter's class descriptor, read by the host's class registry after dlopen.
#include "host/ClassDesc.h"
#include "DemoEmitter.h"

#define DEMO_ENTRY extern "C" __attribute__((visibility("default")))

namespace {
class DemoEmitterDesc : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return static_cast<ReferenceTarget*>(new DemoEmitter()); }
    const char* ClassName() override { return "Demo Emitter"; }
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    Class_ID ClassID() override { return DEMO_EMITTER_CLASS_ID; }
    const char* Category() override { return "Nimbrel Demo"; }
};
DemoEmitterDesc gEmitterDesc;
} // namespace

DEMO_ENTRY const char* LibDescription() {
    return "Nimbrel Demo Client";
}
DEMO_ENTRY int LibNumberClasses() {
    return 1;
}
DEMO_ENTRY ClassDesc* LibClassDesc(int i) {
    return i == 0 ? &gEmitterDesc : nullptr;
}
DEMO_ENTRY ULONG LibVersion() {
    return 0x0FA00800;
}

// The host reaches the emitter through its interface; null for any other object.
DEMO_ENTRY IDemoEmitter* NimbrelDemoEmitter(ReferenceTarget* target) {
    return dynamic_cast<DemoEmitter*>(target);
}
