// The panel's live preview renderer, driven from the user-interface side as
// the panel drives it: bursts of requests while a frame renders, the newest
// request winning, frames announced from the render thread, and shutdown in
// the middle of a render.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "Commands.h"
#include "DemoSession.h"
#include "PreviewRenderer.h"

namespace {
constexpr int kWidth = 64, kHeight = 48;

// A ring of sprites around the emitter; `look` changes their size and colour.
std::vector<ParticleSprite> Sprites(int look) {
    std::vector<ParticleSprite> sprites;
    for (int i = 0; i < 40; ++i) {
        const float a = float(i) * 0.157f;
        ParticleSprite s;
        s.position = Point3(-1.5f + 0.6f * std::cos(a), 0.3f + 0.02f * float(i), -0.8f + 0.6f * std::sin(a));
        s.radius = 0.03f + 0.01f * float(look % 7);
        s.color = Color(1.0f, 0.1f * float(look % 10), 0.2f);
        s.opacity = 1.0f;
        sprites.push_back(s);
    }
    return sprites;
}

struct TargetDeleter {
    void operator()(ReferenceTarget* t) const {
        if (t) t->DeleteThis();
    }
};

class PreviewThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session = new DemoSession;
        std::string error;
        ASSERT_TRUE(session->Open(CommandLine{}, error)) << error;
        shader.reset(session->CreateEmitter(error));
        ASSERT_NE(shader, nullptr) << error;
    }
    static void TearDownTestSuite() {
        shader.reset();
        delete session; // the module stays loaded: the process ends soon after
        session = nullptr;
    }
    IDemoEmitter& Shader() { return *session->Emitter(shader.get()); }

    // The picture of one request alone, from a renderer of its own.
    RgbImage RenderAlone(int look) {
        PreviewRenderer alone(Shader(), kWidth, kHeight, 2);
        std::string error;
        EXPECT_TRUE(alone.Start(DefaultBunnyPath(), nullptr, error)) << error;
        alone.Request(Sprites(look));
        alone.WaitUntilCurrent();
        RgbImage image;
        int number = 0;
        EXPECT_TRUE(alone.LatestFrame(image, number));
        return image;
    }

    static inline DemoSession* session = nullptr;
    static inline std::unique_ptr<ReferenceTarget, TargetDeleter> shader;
};

TEST_F(PreviewThreadTest, ABurstOfRequestsEndsWithThePictureOfTheNewest) {
    constexpr int kRequests = 30;
    PreviewRenderer renderer(Shader(), kWidth, kHeight, 2);
    std::atomic<int> announced{0};
    std::string error;
    ASSERT_TRUE(renderer.Start(
        DefaultBunnyPath(), [&] { ++announced; }, error))
        << error;
    RgbImage image;
    int number = 0;
    EXPECT_FALSE(renderer.LatestFrame(image, number)) << "no frame before the first request";
    for (int look = 1; look <= kRequests; ++look) renderer.Request(Sprites(look));
    renderer.WaitUntilCurrent();
    ASSERT_TRUE(renderer.LatestFrame(image, number));
    EXPECT_GE(number, 1);
    EXPECT_LE(number, kRequests) << "stale requests are dropped, never shown twice";
    EXPECT_EQ(announced.load(), number) << "every finished frame is announced once";
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    EXPECT_EQ(image.rgb, RenderAlone(kRequests).rgb) << "the last picture is the newest request's";
    EXPECT_NE(image.rgb, RenderAlone(1).rgb) << "the looks differ, so the comparison above means something";
}

TEST_F(PreviewThreadTest, RequestsAfterAFrameRenderAgain) {
    PreviewRenderer renderer(Shader(), kWidth, kHeight, 1);
    std::string error;
    ASSERT_TRUE(renderer.Start(DefaultBunnyPath(), nullptr, error)) << error;
    RgbImage image;
    int number = 0;
    for (int look = 1; look <= 3; ++look) {
        renderer.Request(Sprites(look));
        renderer.WaitUntilCurrent();
        ASSERT_TRUE(renderer.LatestFrame(image, number));
        EXPECT_EQ(number, look) << "a request made after the last frame is never dropped";
    }
}

TEST_F(PreviewThreadTest, StoppingInTheMiddleOfARenderJoinsTheThread) {
    for (int round = 0; round < 3; ++round) {
        PreviewRenderer renderer(Shader(), kWidth, kHeight, 2);
        std::string error;
        ASSERT_TRUE(renderer.Start(DefaultBunnyPath(), nullptr, error)) << error;
        renderer.Request(Sprites(round));
        renderer.Request(Sprites(round + 1));
        // The destructor runs while the render thread traces or composites.
    }
}

TEST_F(PreviewThreadTest, AMissingMeshIsReportedAndNoThreadStarts) {
    PreviewRenderer renderer(Shader(), kWidth, kHeight, 2);
    std::string error;
    EXPECT_FALSE(renderer.Start("/nonexistent/bunny.txt", nullptr, error));
    EXPECT_NE(error.find("bunny"), std::string::npos) << error;
}
} // namespace
