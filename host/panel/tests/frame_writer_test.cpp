// The frames' PNG files: each frame lands in its own file whatever encoder
// takes it, and a frame that cannot be written stops the writing.
#include "k729panel/frame_writer.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <cstring>
#include <fstream>

#include "k729render/render.h"
#include "support.h"

namespace k729::panel {
namespace {

namespace fs = std::filesystem;

// A frame of one colour, told apart by `n`.
render::Surface frameOf(int n) {
    render::Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 33, 7));
    const render::Context cr(cairo_create(s.get()));
    cairo_set_source_rgb(cr.get(), (n % 7) / 6.0, (n / 7 % 7) / 6.0, (n / 49 % 7) / 6.0);
    cairo_paint(cr.get());
    return s;
}

std::uint32_t firstPixel(cairo_surface_t* s) {
    cairo_surface_flush(s);
    std::uint32_t v;
    std::memcpy(&v, cairo_image_surface_get_data(s), sizeof v);
    return v;
}

TEST(FrameWriter, EveryFrameLandsInItsOwnFile) {
    // More frames than ever wait at once, with one encoder and with several;
    // each picture shown three frames running, as a still panel is.
    constexpr int kFrames = 40;
    auto pictureOf = [](int frame) { return frame / 3; };
    for (unsigned threads : {1u, 3u}) {
        const fs::path folder = testing::testFolder();
        {
            FrameWriter writer(threads);
            EXPECT_EQ(writer.threads(), threads);
            for (int i = 0; i < kFrames; ++i) {
                const ErrorOr<void> added = writer.add(
                    frameOf(pictureOf(i)).get(), (folder / (std::to_string(i) + ".png")).string());
                ASSERT_FALSE(added.isError()) << added.error().message;
            }
            const ErrorOr<void> finished = writer.finish();
            ASSERT_FALSE(finished.isError()) << finished.error().message;
            EXPECT_EQ(writer.encodings(), static_cast<std::size_t>(pictureOf(kFrames - 1) + 1))
                << "a frame equal to the one before is not encoded again";
        }
        for (int i = 0; i < kFrames; ++i) {
            render::Surface back(cairo_image_surface_create_from_png(
                (folder / (std::to_string(i) + ".png")).c_str()));
            ASSERT_EQ(cairo_surface_status(back.get()), CAIRO_STATUS_SUCCESS) << i;
            EXPECT_EQ(firstPixel(back.get()), firstPixel(frameOf(pictureOf(i)).get()))
                << "frame " << i << " with " << threads << " encoders";
        }
    }
}

TEST(FrameWriter, AFrameThatCannotBeWrittenStopsTheWriting) {
    const fs::path folder = testing::testFolder();
    const std::string unwritable = (folder / "missing" / "1.png").string();
    FrameWriter writer(2);
    const ErrorOr<void> first = writer.add(frameOf(0).get(), (folder / "0.png").string());
    ASSERT_FALSE(first.isError()) << first.error().message;
    // Queued at once; the failure shows when its turn to be written comes.
    ErrorOr<void> added = writer.add(frameOf(1).get(), unwritable);
    for (int i = 2; !added.isError() && i < 20; ++i)
        added = writer.add(frameOf(i).get(), (folder / (std::to_string(i) + ".png")).string());
    const ErrorOr<void> failed = added.isError() ? added : writer.finish();
    ASSERT_TRUE(failed.isError());
    EXPECT_NE(failed.error().message.find("cannot write " + unwritable), std::string::npos)
        << failed.error().message;
    EXPECT_TRUE(writer.finish().isError()) << "the failure stays";
    const ErrorOr<void> later = writer.add(frameOf(30).get(), (folder / "30.png").string());
    ASSERT_TRUE(later.isError()) << "a frame after the failure is refused";
    EXPECT_EQ(later.error().message, failed.error().message);
    EXPECT_FALSE(fs::exists(folder / "19.png")) << "nothing after the failure is written";
    EXPECT_FALSE(fs::exists(folder / "30.png"));

    // A frame that cannot be encoded fails at its turn, and is not written.
    render::Surface empty(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0));
    FrameWriter encoder(2);
    ASSERT_FALSE(encoder.add(frameOf(0).get(), (folder / "e0.png").string()).isError());
    ASSERT_FALSE(encoder.add(empty.get(), (folder / "e1.png").string()).isError());
    const ErrorOr<void> unencoded = encoder.finish();
    ASSERT_TRUE(unencoded.isError());
    EXPECT_EQ(unencoded.error().message, "cannot write " + (folder / "e1.png").string() +
                                             ": PNG encoding: the picture is 0x0 pixels");
    EXPECT_TRUE(fs::exists(folder / "e0.png"));
    EXPECT_FALSE(fs::exists(folder / "e1.png"));

    render::Surface broken(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 1));
    FrameWriter other(1);
    const ErrorOr<void> refused = other.add(broken.get(), (folder / "b.png").string());
    ASSERT_TRUE(refused.isError());
    EXPECT_NE(refused.error().message.find("cannot write " + (folder / "b.png").string()),
              std::string::npos)
        << refused.error().message;
}

// The threads of this process that block SIGTERM, as the kernel reports them.
int threadsBlockingTerm() {
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("SigBlk:") &&
                (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGTERM - 1))))
                ++count;
    }
    return count;
}

TEST(FrameWriter, EncodersLeaveTheStagingSignalsToTheWritingThread) {
    // Were an encoder to take the signal, the handler would empty the staging
    // folder while the writing thread adds a frame to it.
    const int before = threadsBlockingTerm();
    FrameWriter writer(3);
    EXPECT_EQ(threadsBlockingTerm(), before + 3);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGTERM)) << "the writing thread still takes it";
}

} // namespace
} // namespace k729::panel
