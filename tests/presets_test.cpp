// Presets of the curve and the gradient: the one strict reader of their
// sections, its reasons, and the exact keys that make a preset keep what the
// object holds.
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include "AFC/AFCCtl.h"
#include "Gradient/GradCtl.h"
#include "TestSupport.h"
#include "host/Core.h"
#include "platform/Profile.h"

using testsupport::Holder;
using testsupport::ReadTextFile;
using testsupport::TempPath;
using testsupport::WriteTextFile;

namespace {

std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

char* Path(const std::string& p) {
    return const_cast<char*>(p.c_str());
}

// One section of each twin, both loaded by the owners' readers.
struct Sections {
    std::string curve = "Knots=3\nRanges=0 1 0 1\n0=1 0 0\n1=0 0.5 0.5\n2=1 1 1\n";
    std::string gradient = "Knots=3\nRanges=0 1 0 0\n0=0 1 1 1\n1=0.5 1 0 0\n2=1 0 0 0\n";
};

// `line`'s value in `section` replaced by `value`.
std::string WithLine(std::string section, const std::string& key, const std::string& value) {
    const size_t at = section.find("\n" + key + "=") + 1;
    const size_t end = section.find('\n', at);
    return section.replace(at, end - at, key + "=" + value);
}

} // namespace

// A line with text after its numbers, a number that is not finite, or keys
// out of order: both readers refuse the section alike, name the key and say
// why, and leave the object as it was.
TEST(Presets, BadLinesAreRefusedAlikeByBothReaders) {
    struct Case {
        const char* what;
        const char* key;
        const char* curveValue;
        const char* gradientValue;
        const char* reason; // the same for both, after "[S] "
    };
    const Case cases[] = {
        {"trailing text", "1", "0 0.5 0.5 junk", "0.5 1 0 0 junk", "1: text after the numbers (\"junk\")"},
        {"NaN", "1", "0 nan 0.5", "nan 1 0 0", "1: \"nan\" is not a finite number"},
        {"infinity", "1", "0 0.5 inf", "0.5 inf 0 0", "1: \"inf\" is not a finite number"},
        {"huge", "1", "0 0.5 1e39", "0.5 1e39 0 0", "1: \"1e39\" is not a finite number"},
        {"not a number", "1", "0 x 0.5", "x 1 0 0", "1: \"x\" is not a number"},
        {"missing number", "1", "0 0.5", "0.5 1 0", "1: a number is missing"},
        {"missing key", "1", "", "", "1: missing or empty"},
        {"count", "Knots", "101", "101", nullptr},
        {"order", "1", "0 -0.5 0.5", "-0.5 1 0 0", "1: "},
        {"ranges", "Ranges", "0 1 0 x", "0 1 0 x", "Ranges: \"x\" is not a number"},
    };
    const std::string path = TempPath("presets_bad.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sections s;
        WriteTextFile(path, "[S]\n" + WithLine(s.curve, c.key, c.curveValue) + "[G]\n" +
                                WithLine(s.gradient, c.key, c.gradientValue));
        Holder<AFCCtl> curve(new AFCCtl());
        Holder<GradCtl> grad(new GradCtl());
        curve->AddKnot(0.3f, 0.7f);
        grad->AddKey(0.3f, Color(0, 1, 0));
        CStr cs("S"), gs("G");
        EXPECT_FALSE(curve->LoadFromINIFile(Path(path), cs));
        EXPECT_FALSE(grad->LoadFromINIFile(Path(path), gs));
        EXPECT_EQ(curve->numKnots, 3);
        EXPECT_EQ(curve->knots[1]->GetX(0), 0.3f);
        EXPECT_EQ(grad->count, 3);
        const std::string cr = curve->GetPresetError(), gr = grad->GetPresetError();
        EXPECT_EQ(cr.rfind("[S] ", 0), 0u) << cr;
        EXPECT_EQ(gr.rfind("[G] ", 0), 0u) << gr;
        if (c.reason) {
            EXPECT_EQ(cr.substr(std::min<size_t>(4, cr.size())).rfind(c.reason, 0), 0u) << cr;
            EXPECT_EQ(gr.substr(std::min<size_t>(4, gr.size())).rfind(c.reason, 0), 0u) << gr;
        } else {
            EXPECT_NE(cr.find(c.key), std::string::npos) << cr;
            EXPECT_NE(gr.find(c.key), std::string::npos) << gr;
        }
    }
    // A good section loads and clears the reason.
    Sections s;
    WriteTextFile(path, "[S]\n" + s.curve + "[G]\n" + s.gradient);
    Holder<AFCCtl> curve(new AFCCtl());
    Holder<GradCtl> grad(new GradCtl());
    CStr cs("S"), gs("G"), missing("Nowhere");
    EXPECT_FALSE(curve->LoadFromINIFile(Path(path), missing));
    EXPECT_STRNE(curve->GetPresetError(), "");
    EXPECT_TRUE(curve->LoadFromINIFile(Path(path), cs));
    EXPECT_TRUE(grad->LoadFromINIFile(Path(path), gs));
    EXPECT_STREQ(curve->GetPresetError(), "");
    EXPECT_STREQ(grad->GetPresetError(), "");
    std::remove(path.c_str());
}

// Random curves of every knot type (Bezier handles included) and random
// gradients of every mode and shaping value evaluate bit for bit the same
// after a trip through a preset.
TEST(Presets, RoundTripKeepsEveryValue) {
    std::mt19937 rng(20261213);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // A thousand sections are written key by key, and the profile writer
    // replaces the whole file for each key: memory-backed files keep that short.
    const std::string path = testsupport::FastTempPath("presets_roundtrip.ini");
    std::remove(path.c_str());
    const int t = GetCOREInterface()->GetTime();
    CStr section("Trip");
    int mismatches = 0;

    for (int n = 0; n < 500; ++n) {
        Holder<AFCCtl> src(new AFCCtl(0.0f, 1.0f, 0.0f, 1.0f));
        AFCCtl* c = src.target;
        c->SetMode(1);
        c->ymin = -0.25f * unit(rng);
        c->ymax = 1.0f + 0.25f * unit(rng);
        const int extra = int(rng() % 10);
        for (int k = 0; k < extra; ++k) c->AddKnot(unit(rng), unit(rng));
        Interval valid;
        c->Update(t, valid);
        for (int i = 0; i < c->numKnots; ++i) {
            c->SetKnotType(i, int(rng() % 3));
            if (c->GetKnotType(i) == Bezier) {
                c->SetInVec(i, Point3(-0.1f * unit(rng), unit(rng) - 0.5f, 0.0f));
                c->SetOutVec(i, Point3(0.1f * unit(rng), unit(rng) - 0.5f, 0.0f));
            }
        }
        std::remove(path.c_str());
        ASSERT_TRUE(c->SaveToINIFile(Path(path), section));
        Holder<AFCCtl> dst(new AFCCtl());
        ASSERT_TRUE(dst->LoadFromINIFile(Path(path), section)) << dst->GetPresetError();
        dst->SetMode(1);
        for (int i = 0; i < 1000; ++i) {
            const float x = -0.1f + 1.2f * float(i) / 999.0f;
            mismatches += Bits(c->GetValue(t, x)) != Bits(dst->GetValue(t, x));
            mismatches += Bits(c->GetValueNoClamp(t, x)) != Bits(dst->GetValueNoClamp(t, x));
        }
    }
    EXPECT_EQ(mismatches, 0) << "curve values differ after the round trip";

    mismatches = 0;
    for (int n = 0; n < 500; ++n) {
        Holder<GradCtl> src(new GradCtl(0.0f, n % 2 ? 1.0f : 1.1f, Color(unit(rng), unit(rng), unit(rng)),
                                        Color(unit(rng), unit(rng), unit(rng))));
        GradCtl* g = src.target;
        g->SetMode(n % 3);
        const int extra = int(rng() % 10);
        for (int k = 0; k < extra; ++k) g->AddKey(unit(rng), Color(unit(rng), unit(rng), unit(rng)));
        for (int i = 0; i < g->count; ++i) {
            GradKey* k = g->keys[i];
            k->SetTens(0, unit(rng) * 2.0f - 1.0f);
            k->SetCont(0, unit(rng) * 2.0f - 1.0f);
            k->SetBias(0, unit(rng) * 2.0f - 1.0f);
            k->SetEaseFrom(0, unit(rng));
            k->SetEaseTo(0, unit(rng));
        }
        std::remove(path.c_str());
        ASSERT_TRUE(g->SaveToINIFile(Path(path), section));
        Holder<GradCtl> dst(new GradCtl());
        ASSERT_TRUE(dst->LoadFromINIFile(Path(path), section)) << dst->GetPresetError();
        EXPECT_EQ(dst->GetMode(), g->GetMode());
        g->Update(t);
        dst->Update(t);
        for (int i = 0; i < 1000; ++i) {
            const float p = -0.1f + 1.2f * float(i) / 999.0f;
            const Color a = g->GetValue(t, p), b = dst->GetValue(t, p);
            mismatches += Bits(a.r) != Bits(b.r) || Bits(a.g) != Bits(b.g) || Bits(a.b) != Bits(b.b);
        }
    }
    EXPECT_EQ(mismatches, 0) << "gradient colours differ after the round trip";
    std::remove(path.c_str());
}

// Knots closer in X than the rounded lines' six decimals print alike there;
// the exact keys tell them apart, so the section loads back.
TEST(Presets, KnotsCloserThanSixDecimalsLoadBack) {
    const std::string path = TempPath("presets_close.ini");
    std::remove(path.c_str());
    Holder<AFCCtl> src(new AFCCtl());
    src->SetMode(1);
    src->AddKnot(0.3f, 0.2f);
    src->AddKnot(0.6f, 0.8f);
    src->knots[1]->SetX(0, 0.5f);
    src->knots[2]->SetX(0, 0.5000002f);
    CStr section("Close");
    ASSERT_TRUE(src->SaveToINIFile(Path(path), section));
    const std::string text = ReadTextFile(path);
    EXPECT_NE(text.find("\n1=0 0.500000 0.200000\n2=0 0.500000 0.800000\n"), std::string::npos) << text;
    Holder<AFCCtl> dst(new AFCCtl());
    ASSERT_TRUE(dst->LoadFromINIFile(Path(path), section)) << dst->GetPresetError();
    EXPECT_EQ(dst->knots[1]->GetX(0), 0.5f);
    EXPECT_EQ(dst->knots[2]->GetX(0), 0.5000002f);

    // Without the exact keys the section is what older readers see: X does
    // not increase, and the section is refused.
    std::string rounded = text.substr(0, text.find("Exact"));
    WriteTextFile(path, rounded);
    Holder<AFCCtl> old(new AFCCtl());
    EXPECT_FALSE(old->LoadFromINIFile(Path(path), section));
    EXPECT_EQ(std::string(old->GetPresetError()), "[Close] 2: X 0.5 is not above the previous knot's 0.5");
    std::remove(path.c_str());
}

// A writer that knows only the rounded keys rewrites them in place and leaves
// the exact keys of an earlier save behind: the reader sees they no longer
// agree and takes the rounded lines.
TEST(Presets, StaleExactKeysGiveWayToTheRoundedLines) {
    const std::string path = TempPath("presets_stale.ini");
    std::remove(path.c_str());
    Holder<AFCCtl> curve(new AFCCtl());
    curve->AddKnot(0.5f, 0.2f);
    curve->SetKnotType(1, Bezier);
    curve->SetOutVec(1, Point3(0.1f, 0.1f, 0.0f));
    Holder<GradCtl> grad(new GradCtl(0.0f, 1.0f));
    grad->AddKey(0.5f, Color(1, 0, 0));
    grad->SetMode(GRAD_TCB);
    CStr cs("C"), gs("G");
    ASSERT_TRUE(curve->SaveToINIFile(Path(path), cs));
    ASSERT_TRUE(grad->SaveToINIFile(Path(path), gs));
    ASSERT_TRUE(WritePrivateProfileStringA("C", "1", "2 0.400000 0.300000", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("G", "1", "0.400000 0 1 0", path.c_str()));

    Holder<AFCCtl> c2(new AFCCtl());
    ASSERT_TRUE(c2->LoadFromINIFile(Path(path), cs));
    EXPECT_EQ(c2->knots[1]->GetX(0), 0.4f);
    EXPECT_EQ(c2->knots[1]->pblock->GetPoint3(afcknot_outvec, 0), Point3(0.0f, 0.0f, 0.0f));
    Holder<GradCtl> g2(new GradCtl());
    ASSERT_TRUE(g2->LoadFromINIFile(Path(path), gs));
    g2->Update(0);
    EXPECT_EQ(g2->keys[1]->x, 0.4f);
    EXPECT_EQ(g2->GetMode(), GRAD_LINEAR); // the mode travels with the exact keys only

    // A damaged exact key refuses the section.
    ASSERT_TRUE(WritePrivateProfileStringA("C", "Exact Ranges", "0 1 0 zz", path.c_str()));
    EXPECT_FALSE(c2->LoadFromINIFile(Path(path), cs));
    EXPECT_EQ(std::string(c2->GetPresetError()), "[C] Exact Ranges: \"zz\" is not a number");
    std::remove(path.c_str());
}

// Keys past each other and beyond the ends go out with the rounded lines
// every reader knows, unchanged in form, and come back in their slots
// through the exact keys. Without the exact keys the section is another
// writer's, and its positions must still be in order. Only a value that is
// not finite, which no reader takes, keeps the writer from writing.
TEST(Presets, GradientWithKeysOutOfOrderLoadsBackThroughItsExactKeys) {
    const std::string path = TempPath("presets_order.ini");
    std::remove(path.c_str());
    Holder<GradCtl> grad(new GradCtl(0.0f, 1.0f));
    grad->AddKey(0.3f, Color(1, 0, 0));
    grad->AddKey(0.6f, Color(0, 1, 0));
    grad->SetKey(0, 1, 0.8f, Color(1, 0, 0), 0);
    grad->SetKey(0, 2, -0.25f, Color(0, 1, 0), 0);
    CStr gs("G");
    ASSERT_TRUE(grad->SaveToINIFile(Path(path), gs));
    const std::string text = ReadTextFile(path);
    EXPECT_EQ(text.rfind("[G]\nKnots=4\nRanges=0.000000 1.000000 0.000000 0.000000\n"
                         "0=0.000000 1.000000 1.000000 1.000000\n1=0.800000 1.000000 0.000000 0.000000\n"
                         "2=-0.250000 0.000000 1.000000 0.000000\n3=1.000000 0.000000 0.000000 0.000000\n"
                         "Mode=1\n",
                         0),
              0u)
        << text;
    Holder<GradCtl> back(new GradCtl());
    ASSERT_TRUE(back->LoadFromINIFile(Path(path), gs)) << back->GetPresetError();
    back->Update(0);
    ASSERT_EQ(back->count, 4);
    EXPECT_EQ(back->keys[1]->x, 0.8f);
    EXPECT_EQ(back->keys[2]->x, -0.25f);
    EXPECT_EQ(back->keys[2]->color, Color(0, 1, 0));

    WriteTextFile(path, text.substr(0, text.find("Mode=")));
    Holder<GradCtl> rounded(new GradCtl());
    EXPECT_FALSE(rounded->LoadFromINIFile(Path(path), gs));
    EXPECT_EQ(std::string(rounded->GetPresetError()),
              "[G] 2: position -0.25 is below the previous key's 0.8");

    std::remove(path.c_str());
    grad->keys[2]->SetTens(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(grad->SaveToINIFile(Path(path), gs));
    EXPECT_EQ(ReadTextFile(path), "");
    std::remove(path.c_str());
}
