/*
 * Tests the module's entry points and internals from inside the library: the descriptor table,
 * string lookups through the shared text buffer, registration with the class registry, and the
 * noise function seen through expressions. The string tests read the module-wide handle hInstance,
 * and one clears it for a moment and then restores it, so the lookups in later tests still find
 * their text. Registration is called twice to show that a repeated call still succeeds without
 * adding the descriptors again.
 */
#include <gtest/gtest.h>
#include "host/Expr.h"
#include "Noise/Noise.h"
#include <cstring>
#include <string>
#include "AFC/AFCKnot.h"
#include "Library.h"
#include "ModuleServices.h"
#include "platform/Resources.h"
#include "host/ParamBlock.h"
#include "host/ParamBlock2.h"

TEST(EntryPoints, AnswerAsTheHostExpects) {
    EXPECT_STREQ(LibDescription(), "Nimbrel Custom Controls");
    // Six descriptors make the valid indices 0 to 5; index 6 and negative indices give null rather
    // than a descriptor.
    EXPECT_EQ(LibNumberClasses(), 6);
    EXPECT_EQ(LibVersion(), 0x0FA00800u);
    EXPECT_EQ(LibVersion(), 262146048u);
    EXPECT_EQ(LibClassDesc(6), nullptr);
    EXPECT_EQ(LibClassDesc(-1), nullptr);
}

TEST(ClassDescriptors, TheSixRows) {
    struct Row {
        const char* name;
        Class_ID id;
        const char* category;
        const char* internalName; // null for the plain descriptors
        bool hasInstance;
    } rows[] = {
        {"AFCKnot", AFCKNOT_CLASS_ID, "NBUtil", "AFCKnot", true},
        {"AFC Control", AFCCTL_CLASS_ID, "NBUtil", "AFCCtl", true},
        {"Key", GRADKEY_CLASS_ID, "NBUtil", "GradKey", true},
        {"Gradient Control", GRADCTL_CLASS_ID, "NBUtil", "Gradient", true},
        {"VozazEvu", VOZAZEVU_CLASS_ID, "Nimbrel", nullptr, false},
        {"AFC Controller", AFCCONTROL_CLASS_ID, "NBUtil", nullptr, false},
    };
    EXPECT_EQ(AFCKNOT_CLASS_ID, Class_ID(0x14E64403, 0x2F8B19C6));
    EXPECT_EQ(AFCCONTROL_CLASS_ID, Class_ID(0x7BB368DB, 0x37A056C6));
    // Row i is compared with LibClassDesc(i), so the rows follow the table order; the two
    // descriptors without an internal name are also the two without an instance handle, and the
    // others report the module's own hInstance.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ClassDesc* cd = LibClassDesc(i);
        ASSERT_NE(cd, nullptr);
        EXPECT_STREQ(cd->ClassName(), rows[i].name);
        EXPECT_EQ(cd->ClassID(), rows[i].id);
        EXPECT_STREQ(cd->Category(), rows[i].category);
        if (rows[i].internalName) {
            EXPECT_STREQ(cd->InternalName(), rows[i].internalName);
        } else {
            EXPECT_EQ(cd->InternalName(), nullptr);
        }
        EXPECT_EQ(cd->HInstance() != nullptr, rows[i].hasInstance);
        if (rows[i].hasInstance) {
            EXPECT_EQ(cd->HInstance(), hInstance);
        }
        // Every descriptor is non-public, reports the same superclass id and the same fixed
        // answers from the creation hooks.
        EXPECT_EQ(cd->IsPublic(), 0);
        EXPECT_EQ(cd->SuperClassID(), 0x00000100u);
        EXPECT_EQ(cd->BeginCreate(nullptr), 0);
        EXPECT_EQ(cd->EndCreate(nullptr), 0);
        EXPECT_EQ(cd->OkToCreate(nullptr), TRUE);
        EXPECT_EQ(cd->HasClassParams(), FALSE);
    }
    // The knot's block description belongs to descriptor 0.
    EXPECT_EQ(GetAFCKnotDesc()->GetParamBlockDescByID(0), GetAFCKnotPBDesc());
}

TEST(ClassDescriptors, KnotDescriptorCreatesADefaultKnot) {
    auto* knot = static_cast<AFCKnot*>(static_cast<ReferenceTarget*>(LibClassDesc(0)->Create(TRUE)));
    ASSERT_NE(knot, nullptr);
    // A descriptor-made knot takes the defaults x 0, y 1 and Smooth, unlike the client's knot
    // built with explicit values.
    EXPECT_EQ(knot->GetX(0), 0.0f);
    EXPECT_EQ(knot->GetY(0), 1.0f);
    EXPECT_EQ(knot->GetKType(), Smooth);
    knot->DeleteThis();
}

TEST(GetString, SharedBufferAndMissingEntries) {
    ASSERT_NE(hInstance, nullptr);
    // GetString returns a pointer into one shared buffer, so a caller that needs the text past the
    // next call must copy it.
    char* first = GetString(5);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "AFCKnot");
    char* second = GetString(30711);
    EXPECT_EQ(first, second); // one buffer: the first pointer now shows the second text
    EXPECT_STREQ(first, "Position");
    // Ids absent from the table, 9 and -1, give null rather than an empty text.
    EXPECT_EQ(GetString(9), nullptr);
    EXPECT_EQ(GetString(-1), nullptr);
    // Without the instance handle (before start-up) there is no text.
    HINSTANCE saved = hInstance;
    // Restoring the saved handle matters: left null, every later lookup in the test run would
    // return null.
    hInstance = nullptr;
    EXPECT_EQ(GetString(5), nullptr);
    hInstance = saved;
    // Escapes of the table become real characters.
    EXPECT_STREQ(GetString(30625), "%s already exists.\nDo you want to replace it?");
    EXPECT_STREQ(GetString(30664), "sin(x)\ttrigonometric sine of x");
}

// The generated names stand for the ids the host and the scene files know.
TEST(GetString, NamesKeepTheirIds) {
    // Checked at compile time, so a renumbered id stops the build instead of failing at run time.
    static_assert(IDS_AFCKNOT_CLASS_NAME == 5 && IDS_KNOTS == 15 && IDS_RANGES == 16);
    static_assert(IDS_VOZAZEVU_CLASS_NAME == 30705 && IDS_AFCCONTROL_CLASS_NAME == 30708);
    static_assert(IDS_KNOT_POSITION == 30711 && IDS_KEY_EASE_FROM == 30722 && IDS_REMOVE_OBJECT == 30724);
    EXPECT_STREQ(GetString(IDS_KNOTS), "Knots");
    EXPECT_STREQ(GetString(IDS_LOAD_ERROR_CAPTION), "Gradient Loading Error");
}

TEST(StringLoader, TruncatesToTheBuffer) {
    char small[8];
    // With an 8-character buffer the loader copies 7 characters plus the terminator and returns 7,
    // cutting the text to "Drag to".
    EXPECT_EQ(LoadStringA(hInstance, 10, small, sizeof small), 7);
    EXPECT_STREQ(small, "Drag to");
    const char* direct = nullptr;
    // A buffer size of 0 makes LoadStringA store a pointer to the stored text instead of copying
    // it; that text need not end at the length, so exactly length characters are read.
    int length = LoadStringA(hInstance, 5, reinterpret_cast<char*>(&direct), 0);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(std::string(direct, size_t(length)), "AFCKnot");
    // A null instance handle loads nothing and returns 0.
    EXPECT_EQ(LoadStringA(nullptr, 5, small, sizeof small), 0);
}

TEST(ClassRegistry, OneCallRegistersTheLinkedModule) {
    EXPECT_TRUE(RegisterNimbrelControls());
    // The count below proves the second call added nothing: descriptor 1 appears in the registry
    // once.
    EXPECT_TRUE(RegisterNimbrelControls()); // not twice
    ClassRegistry& registry = GetClassRegistry();
    EXPECT_EQ(registry.Find(REF_MAKER_CLASS_ID, AFCKNOT_CLASS_ID), LibClassDesc(0));
    EXPECT_EQ(registry.Find(REF_MAKER_CLASS_ID, VOZAZEVU_CLASS_ID), LibClassDesc(4));
    int count = 0;
    for (int i = 0; i < registry.Count(); ++i)
        if (registry.Get(i) == LibClassDesc(1)) ++count;
    EXPECT_EQ(count, 1);
    // The host's own block classes are always there.
    EXPECT_NE(registry.Find(PARAMETER_BLOCK2_CLASS_ID, PARAMBLOCK2_CLASS_ID), nullptr);
    EXPECT_NE(registry.Find(PARAMETER_BLOCK_CLASS_ID, PARAMBLOCK_CLASS_ID), nullptr);
    std::string error;
    // A failed load returns false and leaves a message in error.
    EXPECT_FALSE(registry.LoadModule("/nonexistent/libNothing.so", &error));
    EXPECT_FALSE(error.empty());
}

TEST(ModuleStartup, ExpressionNoiseIsTheModulesNoise) {
    Expr expr;
    // load and eval return 0 on success; the answer must equal noise3 exactly and also be nonzero,
    // so an expression that falls back to 0 cannot pass.
    ASSERT_EQ(expr.load("noise(0.3, 1.7, 2.25)"), 0);
    float answer = 0.0f;
    ASSERT_EQ(expr.eval(&answer, 0, nullptr), 0);
    EXPECT_EQ(answer, noise3(Point3(0.3f, 1.7f, 2.25f)));
    EXPECT_NE(answer, 0.0f);
}
