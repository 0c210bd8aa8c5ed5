// Oklab and OkLCh gradients: evaluation against an independent double
// evaluation, the batch form bit for bit, and the three file formats with
// colours outside [0, 1], read back by this release and by the readers as
// they were before these modes (copies below).
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>
#include "Gradient/GradCtl.h"
#include "Library.h"
#include "TestSupport.h"
#include "host/ChunkValues.h"
#include "host/SceneIO.h"
#include "platform/Profile.h"
#include "platform/Responder.h"

using nimbrel::platform::ScopedResponder;
using nimbrel::platform::ScriptedResponder;
using testsupport::Holder;

namespace {
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// The reference: the published formulas in double, nothing shared with the
// library.

struct Lab {
    double L, a, b;
};

double Decode(double c) {
    const double a = std::fabs(c);
    return std::copysign(a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4), c);
}

double Encode(double v) {
    const double a = std::fabs(v);
    return std::copysign(a <= 0.0031308 ? 12.92 * a : 1.055 * std::pow(a, 1.0 / 2.4) - 0.055, v);
}

Lab ToLab(const Color& c) {
    const double r = Decode(c.r), g = Decode(c.g), b = Decode(c.b);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

void ToRgb(const Lab& c, double out[3]) {
    const double l = std::pow(c.L + 0.3963377774 * c.a + 0.2158037573 * c.b, 3.0);
    const double m = std::pow(c.L - 0.1055613458 * c.a - 0.0638541728 * c.b, 3.0);
    const double s = std::pow(c.L - 0.0894841775 * c.a - 1.2914855480 * c.b, 3.0);
    out[0] = Encode(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s);
    out[1] = Encode(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s);
    out[2] = Encode(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s);
}

void Blend(GradMode mode, const Color& c0, const Color& c1, double u, double out[3]) {
    const Lab p = ToLab(c0), n = ToLab(c1);
    const double C0 = std::sqrt(p.a * p.a + p.b * p.b), C1 = std::sqrt(n.a * n.a + n.b * n.b);
    if (mode == GRAD_OKLAB || (C0 < 1e-4 && C1 < 1e-4)) {
        ToRgb({p.L + (n.L - p.L) * u, p.a + (n.a - p.a) * u, p.b + (n.b - p.b) * u}, out);
        return;
    }
    double h0 = std::atan2(p.b, p.a), h1 = std::atan2(n.b, n.a);
    if (C0 < 1e-4) h0 = h1;
    if (C1 < 1e-4) h1 = h0;
    double dh = std::remainder(h1 - h0, 2.0 * kPi); // in [-pi, pi]
    if (dh == -kPi) dh = kPi;
    const double L = p.L + (n.L - p.L) * u, C = C0 + (C1 - C0) * u, h = h0 + dh * u;
    ToRgb({L, C * std::cos(h), C * std::sin(h)}, out);
}

// Within 2e-5 per channel, scaled by m^2.4 where the answer's largest channel
// magnitude m exceeds 1.
::testing::AssertionResult Near(const Color& got, const double want[3]) {
    const double m = std::max({std::fabs(want[0]), std::fabs(want[1]), std::fabs(want[2])});
    const double bound = 2e-5 * (m > 1.0 ? std::pow(m, 2.4) : 1.0);
    for (int c = 0; c < 3; ++c)
        if (!(std::fabs(double(got[c]) - want[c]) <= bound))
            return ::testing::AssertionFailure()
                   << "channel " << c << ": " << got[c] << " want " << want[c] << " (bound " << bound << ")";
    return ::testing::AssertionSuccess();
}

// A colour with the same Oklab lightness and chroma as `c`, its hue turned by
// `turn` radians.
Color TurnHue(const Color& c, double turn) {
    const Lab p = ToLab(c);
    const double C = std::hypot(p.a, p.b), h = std::atan2(p.b, p.a) + turn;
    double rgb[3];
    ToRgb({p.L, C * std::cos(h), C * std::sin(h)}, rgb);
    return Color(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}

// Key colours of several kinds: ordinary, grey, above 1 (emissive), below 0,
// and a hue nearly half a turn from the previous key's.
Color RandomKeyColour(std::mt19937& rng, const Color& previous) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    switch (rng() % 6) {
    case 0: {
        const float v = unit(rng);
        return Color(v, v, v);
    }
    case 1:
        return Color(1.0f + 3.0f * unit(rng), 1.0f + 2.0f * unit(rng), 0.5f * unit(rng));
    case 2:
        return Color(-0.2f * unit(rng), unit(rng), unit(rng));
    case 3:
        return TurnHue(previous, kPi + (unit(rng) < 0.5f ? -1e-3 : 1e-3));
    case 4:
        return Color(unit(rng) * 1e-5f + 0.5f, 0.5f, 0.5f); // nearly grey: chroma below 1e-4
    default:
        return Color(unit(rng), unit(rng), unit(rng));
    }
}

struct Key {
    float x;
    Color c;
};

// Keys in order over [0, 1] (distinct positions), so the neighbours of a
// position are the keys on either side of it.
std::vector<Key> RandomKeys(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int n = 2 + int(rng() % 8);
    // Some ranges stop inside [0, 1].
    std::vector<float> xs{rng() % 3 ? 0.0f : 0.3f * unit(rng), rng() % 3 ? 1.0f : 0.7f + 0.3f * unit(rng)};
    while (int(xs.size()) < n) xs.push_back(unit(rng));
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Key> keys;
    Color previous(unit(rng), unit(rng), unit(rng));
    for (float x : xs) {
        previous = RandomKeyColour(rng, previous);
        keys.push_back({x, previous});
    }
    return keys;
}

// The answer at p (in [0, 1]) by linear mode's neighbour rules for keys in
// order inside [0, 1]: the last key below p and the first above it, key 1
// standing in for a missing one (so before the first key and after the last
// the blend runs on past the key, as in linear mode); a key's own position
// answers its colour.
void Reference(GradMode mode, const std::vector<Key>& keys, float p, double want[3]) {
    for (const Key& k : keys)
        if (k.x == p) {
            want[0] = k.c.r, want[1] = k.c.g, want[2] = k.c.b;
            return;
        }
    int prev = -1, next = -1;
    for (int i = 0; i < int(keys.size()); ++i) {
        if (keys[size_t(i)].x < p) prev = i;
        if (next < 0 && keys[size_t(i)].x > p) next = i;
    }
    const Key& a = keys[size_t(prev < 0 ? 1 : prev)];
    const Key& b = keys[size_t(next < 0 ? 1 : next)];
    // One key on both sides (no span) answers it.
    Blend(mode, a.c, b.c, a.x == b.x ? 0.0 : (double(p) - a.x) / (double(b.x) - a.x), want);
}

std::string Describe(const std::vector<Key>& keys) {
    std::string s;
    for (const Key& k : keys)
        s += " {" + std::to_string(k.x) + ": " + std::to_string(k.c.r) + " " + std::to_string(k.c.g) + " " +
             std::to_string(k.c.b) + "}";
    return s;
}

GradCtl* MakeGradient(const std::vector<Key>& keys, GradMode mode) {
    auto* g = new GradCtl(keys.front().x, keys.back().x, keys.front().c, keys.back().c);
    for (size_t i = 1; i + 1 < keys.size(); ++i) g->AddKey(keys[i].x, keys[i].c);
    g->SetMode(mode);
    g->Update(0);
    return g;
}

class GradPerceptualTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnimateOff();
        GetCOREInterface()->SetTime(0);
        ASSERT_TRUE(RegisterNimbrelControls());
    }
    void TearDown() override {
        for (const std::string& p : temps) std::remove(p.c_str());
    }
    std::string Temp(const std::string& name) {
        temps.push_back(::testing::TempDir() + "gradperceptual_" + std::to_string(getpid()) + "_" + name);
        return temps.back();
    }
    std::vector<std::string> temps;
};

} // namespace

// ---------------------------------------------------------------------------
// Evaluation

TEST_F(GradPerceptualTest, BothModesMatchADoubleEvaluationOfRandomGradients) {
    std::mt19937 rng(20261213);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (GradMode mode : {GRAD_OKLAB, GRAD_OKLCH}) {
        for (int trial = 0; trial < 300; ++trial) {
            const std::vector<Key> keys = RandomKeys(rng);
            Holder<GradCtl> g(MakeGradient(keys, mode));
            for (int i = 0; i < 200; ++i) {
                // Both ends, every key's own position, and anywhere.
                const float p = i < 2                         ? float(i)
                                : size_t(i - 2) < keys.size() ? keys[size_t(i - 2)].x
                                                              : unit(rng);
                double want[3];
                Reference(mode, keys, p, want);
                ASSERT_TRUE(Near(g->GetValue(0, p), want))
                    << "mode " << mode << " trial " << trial << " at " << p << Describe(keys);
            }
        }
    }
}

TEST_F(GradPerceptualTest, KeysAboveOneAndBelowZeroComeBackWholeAtTheirPositions) {
    const std::vector<Key> keys = {
        {0.2f, Color(2.5f, 1.25f, 0.1f)}, {0.5f, Color(-0.1f, 0.4f, 0.9f)}, {0.8f, Color(0.2f, 3.0f, 0.6f)}};
    for (GradMode mode : {GRAD_OKLAB, GRAD_OKLCH}) {
        Holder<GradCtl> g(MakeGradient(keys, mode));
        for (const Key& k : keys) EXPECT_EQ(g->GetValue(0, k.x), k.c) << mode << " " << k.x;
        // Past the end keys the blend runs on as linear mode's does.
        for (float p : {0.0f, 0.1f, 0.9f, 1.0f}) {
            double want[3];
            Reference(mode, keys, p, want);
            EXPECT_TRUE(Near(g->GetValue(0, p), want)) << mode << " " << p;
        }
    }
}

TEST_F(GradPerceptualTest, YellowToBlueStaysOutOfTheGreyThatLinearPassesThrough) {
    const Color yellow(1.0f, 1.0f, 0.0f), blue(0.0f, 0.0f, 1.0f);
    auto chroma = [](const Color& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
    Holder<GradCtl> linear(MakeGradient({{0.0f, yellow}, {1.0f, blue}}, GRAD_LINEAR));
    Holder<GradCtl> lch(MakeGradient({{0.0f, yellow}, {1.0f, blue}}, GRAD_OKLCH));
    EXPECT_LT(chroma(linear->GetValue(0, 0.5f)), 0.01f);
    EXPECT_GT(chroma(lch->GetValue(0, 0.5f)), 0.3f);
}

TEST_F(GradPerceptualTest, BatchMatchesTheSingleCallBitForBit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> wide(-0.25f, 1.25f);
    for (GradMode mode : {GRAD_OKLAB, GRAD_OKLCH}) {
        for (int trial = 0; trial < 40; ++trial) {
            Holder<GradCtl> g(MakeGradient(RandomKeys(rng), mode));
            std::vector<float> x(301);
            for (float& v : x) v = wide(rng);
            x[0] = std::numeric_limits<float>::quiet_NaN();
            x[1] = g->keys[0]->x;
            std::vector<Color> out(x.size());
            g->GetValues(0, x.data(), out.data(), int(x.size()));
            for (size_t i = 0; i < x.size(); ++i) {
                const Color one = g->GetValue(0, x[i]);
                ASSERT_EQ(std::memcmp(&one, &out[i], sizeof(Color)), 0)
                    << mode << " " << trial << " " << x[i];
            }
        }
    }
}

TEST_F(GradPerceptualTest, SwitchingModesAfterUpdateTakesEffectAtOnce) {
    const Color yellow(1.0f, 1.0f, 0.0f), blue(0.0f, 0.0f, 1.0f);
    Holder<GradCtl> g(MakeGradient({{0.0f, yellow}, {1.0f, blue}}, GRAD_LINEAR));
    for (GradMode mode : {GRAD_OKLAB, GRAD_OKLCH, GRAD_LINEAR, GRAD_OKLCH}) {
        g->SetMode(mode);
        double want[3];
        if (mode == GRAD_LINEAR)
            want[0] = want[1] = want[2] = 0.5;
        else
            Blend(mode, yellow, blue, 0.5, want);
        EXPECT_TRUE(Near(g->GetValue(0, 0.5f), want)) << mode;
    }
}

// ---------------------------------------------------------------------------
// Files

namespace {
const std::vector<Key> kBright = {{0.0f, Color(4.5f, 1.75f, 0.0f)},
                                  {0.3f, Color(-0.125f, 0.3f, 1.0f / 3.0f)},
                                  {1.0f, Color(0.1f, 2.0f, 9.0f)}};

void ExpectSameKeys(GradCtl* g, const std::vector<Key>& keys) {
    ASSERT_EQ(g->count, int(keys.size()));
    g->Update(0);
    for (size_t i = 0; i < keys.size(); ++i) {
        const Color c = g->keys[i]->color;
        EXPECT_EQ(std::memcmp(&c, &keys[i].c, sizeof(Color)), 0) << i;
        EXPECT_EQ(g->keys[i]->x, keys[i].x) << i;
    }
}

// The previous release's gradient-file reader, as it was: version, mode,
// count, the records, and nothing after them is looked at.
struct OldFile {
    int mode = -1;
    std::vector<Key> keys;
};
bool OldReadGradFile(const std::string& path, OldFile& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char head[10];
    bool ok = std::fread(head, 1, 10, f) == 10;
    const unsigned version = unsigned(head[0]) | unsigned(head[1]) << 8;
    std::int32_t mode = 0, n = 0;
    std::memcpy(&mode, head + 2, 4);
    std::memcpy(&n, head + 6, 4);
    ok = ok && (version == 20 || version == 12) && n >= 2 && n <= 100;
    const size_t record = version == 20 ? 36 : 16;
    std::vector<unsigned char> records(ok ? size_t(n) * record : 0);
    ok = ok && std::fread(records.data(), 1, records.size(), f) == records.size();
    std::fclose(f);
    if (!ok) return false;
    out.mode = mode;
    for (int i = 0; i < n; ++i) {
        float v[4];
        std::memcpy(v, records.data() + size_t(i) * record, 16);
        out.keys.push_back({v[3], Color(v[0], v[1], v[2])});
    }
    return true;
}

// The previous release's preset reader, as far as the mode and exact keys go:
// "Mode" is the mode, "Exact <i>" the keys; other lines are not looked at.
bool OldReadPreset(const std::string& file, const char* section, OldFile& out) {
    char text[256];
    if (!GetPrivateProfileString(section, "Mode", "", text, sizeof text, file.c_str())) return false;
    out.mode = std::atoi(text);
    if (!GetPrivateProfileString(section, "Knots", "", text, sizeof text, file.c_str())) return false;
    const int n = std::atoi(text);
    for (int i = 0; i < n; ++i) {
        const std::string key = "Exact " + std::to_string(i);
        if (!GetPrivateProfileString(section, key.c_str(), "", text, sizeof text, file.c_str())) return false;
        char* p = text;
        float v[4];
        for (float& f : v) f = std::strtof(p, &p);
        out.keys.push_back({v[0], Color(v[1], v[2], v[3])});
    }
    return true;
}

// The previous release's scene reader of the gradient's own chunks, as it
// was: the mode chunk's number is the mode, a chunk it does not know is
// skipped.
IOResult OldLoadChunks(ILoad* iload, int& mode) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        if (iload->CurChunkID() == GRADCTL_MODE_CHUNK) res = ReadValue(iload, mode);
        iload->CloseChunk();
        if (res != IO_OK) return res;
    }
    return res == IO_ERROR ? res : IO_OK;
}
} // namespace

TEST_F(GradPerceptualTest, GradientFileRoundTripAndThePreviousReader) {
    for (GradMode mode : {GRAD_OKLAB, GRAD_OKLCH, GRAD_TCB}) {
        Holder<GradCtl> src(MakeGradient(kBright, mode));
        const std::string path = Temp("bright.vrd");
        ScriptedResponder boxes;
        ScopedResponder scope(boxes);
        ASSERT_TRUE(src->SaveGrad(path.c_str()));
        Holder<GradCtl> back(new GradCtl(0.0f, 1.0f)); // the file holds no range
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(back->LoadGradFromFile(f));
        std::fclose(f);
        EXPECT_EQ(back->mode, mode);
        ExpectSameKeys(back.target, kBright);
        EXPECT_TRUE(boxes.messageBoxes.empty());

        OldFile old;
        ASSERT_TRUE(OldReadGradFile(path, old));
        EXPECT_EQ(old.mode, mode == GRAD_TCB ? GRAD_TCB : GRAD_LINEAR);
        ASSERT_EQ(old.keys.size(), kBright.size());
        for (size_t i = 0; i < kBright.size(); ++i) EXPECT_EQ(old.keys[i].c, kBright[i].c) << i;
    }
}

TEST_F(GradPerceptualTest, GradientFileTrailerIsReadOnlyWhereItBelongs) {
    // A linear file followed by other bytes: they stay unread and the mode
    // stays linear.
    Holder<GradCtl> src(MakeGradient(kBright, GRAD_LINEAR));
    const std::string path = Temp("linear.vrd");
    ASSERT_TRUE(src->SaveGrad(path.c_str()));
    {
        FILE* f = std::fopen(path.c_str(), "ab");
        std::fputs("tail!", f);
        std::fclose(f);
    }
    Holder<GradCtl> back(new GradCtl());
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(back->LoadGradFromFile(f));
    char rest[8] = {};
    EXPECT_EQ(std::fread(rest, 1, sizeof rest, f), 5u);
    EXPECT_STREQ(rest, "tail!");
    std::fclose(f);
    EXPECT_EQ(back->mode, GRAD_LINEAR);
}

TEST_F(GradPerceptualTest, PresetRoundTripAndThePreviousReader) {
    const std::string file = Temp("bright.ini");
    for (GradMode mode : {GRAD_OKLCH, GRAD_OKLAB, GRAD_LINEAR}) {
        Holder<GradCtl> src(MakeGradient(kBright, mode));
        // The same section rewritten: a linear save leaves no perceptual mode behind.
        ASSERT_TRUE(src->SaveToINIFile(file.c_str(), CStr("Sparks")));
        Holder<GradCtl> back(new GradCtl());
        ASSERT_TRUE(back->LoadFromINIFile(file.c_str(), CStr("Sparks"))) << back->GetPresetError();
        EXPECT_EQ(back->mode, mode);
        ExpectSameKeys(back.target, kBright);

        OldFile old;
        ASSERT_TRUE(OldReadPreset(file, "Sparks", old));
        EXPECT_EQ(old.mode, GRAD_LINEAR);
        ASSERT_EQ(old.keys.size(), kBright.size());
        for (size_t i = 0; i < kBright.size(); ++i) EXPECT_EQ(old.keys[i].c, kBright[i].c) << i;
    }
}

TEST_F(GradPerceptualTest, SceneRoundTripAndThePreviousReader) {
    for (GradMode mode : {GRAD_OKLAB, GRAD_OKLCH}) {
        Holder<GradCtl> src(MakeGradient(kBright, mode));
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(SaveScene({src.target}, bytes), IO_OK);
        std::vector<ReferenceTarget*> roots;
        ASSERT_EQ(LoadScene(bytes.data(), bytes.size(), roots), IO_OK);
        ASSERT_EQ(roots.size(), 1u);
        Holder<GradCtl> back(static_cast<GradCtl*>(roots[0]));
        EXPECT_EQ(back->mode, mode);
        ExpectSameKeys(back.target, kBright);

        // The gradient's own chunks through the previous reader and this one.
        std::unique_ptr<ISave> save = CreateMemorySave();
        ASSERT_EQ(src->Save(save.get()), IO_OK);
        const std::vector<std::uint8_t> chunks = TakeSavedBytes(save.get());
        int oldMode = -1;
        std::unique_ptr<ILoad> oldLoad = CreateMemoryLoad(chunks.data(), chunks.size());
        ASSERT_EQ(OldLoadChunks(oldLoad.get(), oldMode), IO_OK);
        EXPECT_EQ(oldMode, GRAD_LINEAR);
    }
}
