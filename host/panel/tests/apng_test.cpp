// The animated PNG writer on its own: the rectangles it stores, the times it
// merges, and what it refuses or cannot write.
#include "k729panel/apng.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "animation.h"
#include "k729render/render.h"
#include "support.h"
#include "test_support.h"

namespace k729::panel {
namespace {

namespace fs = std::filesystem;
using testing::Animation;
using testing::decodeRows;
using testing::readAnimation;
using Grid = std::vector<std::string>;

// Each character an opaque colour of its own.
std::array<std::uint8_t, 3> rgbOf(char c) {
    const auto v = static_cast<std::uint8_t>(c);
    return {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v * 7)};
}

render::Surface frameOf(const Grid& rows) {
    const int w = static_cast<int>(rows.at(0).size()), h = static_cast<int>(rows.size());
    render::Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_surface_flush(s.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto [r, g, b] = rgbOf(rows[y][x]);
            const std::uint32_t v =
                0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
            std::memcpy(cairo_image_surface_get_data(s.get()) +
                            y * cairo_image_surface_get_stride(s.get()) + 4 * x,
                        &v, 4);
        }
    cairo_surface_mark_dirty(s.get());
    return s;
}

std::vector<std::uint8_t> rgbRows(const Grid& rows) {
    std::vector<std::uint8_t> out;
    for (const std::string& row : rows)
        for (char c : row) {
            const auto rgb = rgbOf(c);
            out.insert(out.end(), rgb.begin(), rgb.end());
        }
    return out;
}

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The picture after each stored frame is drawn over the ones before.
std::vector<std::vector<std::uint8_t>> played(const Animation& a) {
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(a.width) * a.height * 3);
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const Animation::Frame& f : a.frames) {
        const std::vector<std::uint8_t> rows = decodeRows(f);
        for (std::uint32_t y = 0; y < f.h; ++y)
            std::memcpy(&canvas[((f.y + y) * a.width + f.x) * 3], &rows[y * f.w * 3], f.w * 3);
        pictures.push_back(canvas);
    }
    return pictures;
}

struct Stored {
    std::uint32_t x, y, w, h, delayMs;
    friend bool operator==(const Stored&, const Stored&) = default;
};
void PrintTo(const Stored& s, std::ostream* os) {
    *os << s.w << "x" << s.h << " at (" << s.x << ", " << s.y << ") for " << s.delayMs << " ms";
}

// The frames added, and what the file must hold for them: the rectangle
// that changed, the time of a frame equal to the last added to the last.
TEST(ApngWriter, StoresWhatChangedAndLengthensTheLastFrameForEqualOnes) {
    const Grid plain{"aaaa", "aaaa", "aaaa"}, middle{"aaaa", "abaa", "aaaa"},
        corners{"caaa", "abaa", "aaad"}, cornersOnly{"caaa", "aaaa", "aaad"};
    const struct {
        const char* what;
        std::vector<std::pair<Grid, std::uint16_t>> added;
        std::vector<Stored> stored;
        std::vector<Grid> shown; // after each stored frame
    } cases[] = {
        {"one frame: the whole picture", {{plain, 40}}, {{0, 0, 4, 3, 40}}, {plain}},
        {"one pixel changed",
         {{plain, 40}, {middle, 60}},
         {{0, 0, 4, 3, 40}, {1, 1, 1, 1, 60}},
         {plain, middle}},
        {"equal frames add their times",
         {{plain, 40}, {plain, 50}, {plain, 10}, {middle, 60}, {middle, 5}},
         {{0, 0, 4, 3, 100}, {1, 1, 1, 1, 65}},
         {plain, middle}},
        {"two far pixels: the rectangle holding both",
         {{middle, 40}, {corners, 30}},
         {{0, 0, 4, 3, 40}, {0, 0, 4, 3, 30}},
         {middle, corners}},
        {"a pixel changed back",
         {{corners, 40}, {cornersOnly, 30}, {corners, 20}},
         {{0, 0, 4, 3, 40}, {1, 1, 1, 1, 30}, {1, 1, 1, 1, 20}},
         {corners, cornersOnly, corners}},
        // Past what fcTL can say, the same picture is stored again: one pixel of it.
        {"equal frames up to 65535 ms",
         {{plain, 65000}, {plain, 535}, {plain, 1}, {plain, 65535}},
         {{0, 0, 4, 3, 65535}, {0, 0, 1, 1, 1}, {0, 0, 1, 1, 65535}},
         {plain, plain, plain}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = testing::testFolder() / "a.apng";
        {
            ApngWriter writer(4, 3, file.string());
            for (const auto& [grid, delay] : c.added) {
                const ErrorOr<void> added = writer.add(frameOf(grid).get(), delay);
                ASSERT_FALSE(added.isError()) << added.error().message;
            }
            EXPECT_EQ(writer.frames(), c.stored.size());
            const ErrorOr<void> finished = writer.finish();
            ASSERT_FALSE(finished.isError()) << finished.error().message;
        }
        Animation a;
        readAnimation(fileBytes(file), a);
        if (HasFatalFailure()) return;
        EXPECT_EQ(std::make_pair(a.width, a.height), std::make_pair(4, 3));
        std::vector<Stored> stored;
        for (const Animation::Frame& f : a.frames)
            stored.push_back({f.x, f.y, f.w, f.h, f.delayMs});
        EXPECT_EQ(stored, c.stored);
        const std::vector<std::vector<std::uint8_t>> pictures = played(a);
        ASSERT_EQ(pictures.size(), c.shown.size());
        for (std::size_t i = 0; i < pictures.size(); ++i)
            EXPECT_TRUE(pictures[i] == rgbRows(c.shown[i])) << "after stored frame " << i;
    }
}

// A frame it cannot store is refused with the reason and leaves the
// animation as it was: the next frame is stored as if it had not come.
TEST(ApngWriter, RefusesFramesItCannotStore) {
    const fs::path folder = testing::testFolder();
    const std::string path = (folder / "a.apng").string();
    const render::Surface rgb(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 3));
    const render::Surface alpha(cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 3));
    const render::Surface wider(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5, 3));
    const render::Surface taller(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4));
    const render::Surface recording(
        cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    const render::Surface good = frameOf({"abcd", "efgh", "ijkl"});
    constexpr const char* kNotAFrame = "the frame is not an ARGB32 image of the animation's size";
    const struct {
        const char* what;
        cairo_surface_t* frame;
        std::uint16_t delayMs;
        std::string error;
    } cases[] = {
        {"no surface", nullptr, 10, kNotAFrame},
        {"not an image", recording.get(), 10, kNotAFrame},
        {"RGB24", rgb.get(), 10, kNotAFrame},
        {"A8", alpha.get(), 10, kNotAFrame},
        {"wider", wider.get(), 10, kNotAFrame},
        {"taller", taller.get(), 10, kNotAFrame},
        {"shown for no time", good.get(), 0, "a frame shows for at least 1 ms"},
    };
    ApngWriter writer(4, 3, path);
    for (bool afterAFrame : {false, true}) {
        for (const auto& c : cases) {
            const ErrorOr<void> refused = writer.add(c.frame, c.delayMs);
            ASSERT_TRUE(refused.isError()) << c.what;
            EXPECT_EQ(refused.error().message, c.error) << c.what;
        }
        EXPECT_EQ(fs::exists(path), afterAFrame) << "the file is made with the first frame";
        ASSERT_FALSE(writer.add(good.get(), 25).isError());
    }
    EXPECT_EQ(writer.frames(), 1u);
    ASSERT_FALSE(writer.finish().isError());
    Animation a;
    readAnimation(fileBytes(path), a);
    ASSERT_EQ(a.frames.size(), 1u);
    EXPECT_EQ(a.frames[0].delayMs, 50u);
}

// Once finished or broken off, the animation takes nothing more; what is at
// its path beforehand (a file, a link) is never written over.
TEST(ApngWriter, WritesOnlyANewFileAndNothingAfterTheEnd) {
    const fs::path folder = testing::testFolder();
    const render::Surface frame = frameOf({"ab", "cd"});
    auto message = [](const ErrorOr<void>& result) {
        return result.isError() ? result.error().message : "done";
    };

    const std::string finished = (folder / "finished.apng").string();
    ApngWriter once(2, 2, finished);
    ASSERT_FALSE(once.add(frame.get(), 10).isError());
    ASSERT_FALSE(once.finish().isError());
    const std::vector<std::uint8_t> written = fileBytes(finished);
    EXPECT_EQ(message(once.add(frame.get(), 10)),
              "cannot write " + finished + ": the animation is finished");
    EXPECT_EQ(message(once.finish()), "cannot write " + finished + ": the animation is finished");
    EXPECT_EQ(fileBytes(finished), written);

    // No frame at all: an empty file.
    const std::string empty = (folder / "empty.apng").string();
    EXPECT_EQ(message(ApngWriter(2, 2, empty).finish()), "done");
    EXPECT_EQ(fs::file_size(empty), 0u);

    testing::writeFile(folder / "there.apng", "a user's file");
    fs::create_symlink("elsewhere.apng", folder / "link.apng");
    for (const char* name : {"there.apng", "link.apng"}) {
        SCOPED_TRACE(name);
        const std::string path = (folder / name).string();
        ApngWriter first(2, 2, path);
        EXPECT_EQ(message(first.add(frame.get(), 10)), "cannot write " + path + ": File exists");
        EXPECT_EQ(message(first.add(frame.get(), 10)),
                  "cannot write " + path + ": the animation is broken off");
        EXPECT_EQ(message(first.finish()),
                  "cannot write " + path + ": the animation is broken off");
        // With no frame, the empty file is not made over it either.
        EXPECT_EQ(message(ApngWriter(2, 2, path).finish()),
                  "cannot write " + path + ": File exists");
    }
    EXPECT_EQ(fileBytes(folder / "there.apng").size(), 13u);
    EXPECT_FALSE(fs::exists(folder / "elsewhere.apng"));
}

// A picture of noise, which compresses to about its own size.
render::Surface noise(int side, unsigned seed) {
    render::Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
    cairo_surface_flush(s.get());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t v = 0xFF000000u | (seed >> 8);
            std::memcpy(cairo_image_surface_get_data(s.get()) +
                            y * cairo_image_surface_get_stride(s.get()) + 4 * x,
                        &v, 4);
        }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// The first error of writing `frames` noisy frames of `side` pixels under a
// limit to the size of a file, as a full disk would stop it; then what a
// later call says.
void writeUnderALimit(const std::string& path, rlim_t limit, int side, int frames) {
    std::optional<test::FileSizeLimit> fileLimit(std::in_place, limit);
    ApngWriter writer(side, side, path);
    ErrorOr<void> result;
    for (int i = 0; i < frames && !result.isError(); ++i)
        result = writer.add(noise(side, static_cast<unsigned>(i)).get(), 10);
    if (!result.isError()) result = writer.finish();
    const ErrorOr<void> after = writer.finish();
    // The limit is the file's alone: what this process says goes out whole.
    fileLimit.reset();
    std::cerr << (result.isError() ? result.error().message : "written") << "\n";
    std::cerr << "then: " << (after.isError() ? after.error().message : "written") << "\n";
    std::exit(0);
}

TEST(ApngWriterDeathTest, AFileThatCannotGrowIsAnErrorNotAnAnimation) {
    const std::string path = (testing::testFolder() / "a.apng").string();
    // A frame of 64x64 noise is some 12 kB: the file stops while frames
    // come, while the last is written, or (all of it buffered till then)
    // when the frame count is put in.
    const struct {
        rlim_t limit;
        int side, frames;
    } cases[] = {{30000, 64, 6}, {100, 64, 1}, {60, 2, 1}};
    for (const auto& c : cases) {
        std::error_code ignored;
        fs::remove(path, ignored);
        EXPECT_EXIT(writeUnderALimit(path, c.limit, c.side, c.frames), ::testing::ExitedWithCode(0),
                    "cannot write " + path +
                        ": File too large\nthen: cannot write .*: the animation is broken off\n")
            << c.limit;
    }
}

} // namespace
} // namespace k729::panel
