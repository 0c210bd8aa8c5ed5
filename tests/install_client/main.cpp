// Creates an animated knot, saves it to a scene file, loads it back and
// checks that it reads the same values at the same times.
#include <NimbrelControls.h>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "knot.nbs";
    if (!RegisterNimbrelControls()) return 1;

    auto* knot = new AFCKnot(0.5f, 0.0f, Corner);
    AnimateOn();
    knot->SetY(0, 0.25f);
    knot->SetY(1600, 0.75f);
    AnimateOff();
    const TimeValue times[] = {0, 800, 1600};
    float before[3];
    for (int i = 0; i < 3; ++i) before[i] = knot->GetY(times[i]);
    if (SaveSceneFile(path, {knot}) != IO_OK) return 2;
    knot->DeleteThis();

    std::vector<ReferenceTarget*> roots;
    if (LoadSceneFile(path, roots) != IO_OK || roots.size() != 1) return 3;
    auto* back = static_cast<AFCKnot*>(roots[0]);
    int failures = 0;
    for (int i = 0; i < 3; ++i) {
        float after = back->GetY(times[i]);
        std::printf("t=%d before %.3f after %.3f\n", times[i], before[i], after);
        if (after != before[i]) ++failures;
    }
    if (back->GetX(0) != 0.5f || back->GetKType() != Corner) ++failures;
    back->DeleteThis();
    std::printf("%s\n", failures ? "FAILED" : "ok");
    return failures ? 4 : 0;
}
