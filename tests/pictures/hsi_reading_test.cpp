// The horizontal situation indicator read off its drawn picture, as a pilot
// reads it: the rose's ticks stand where the heading turns them, and the
// course pointer, both bearing pointers and the heading bug each point along
// the tick of their own value. A needle table, a sprite's turn or a rose
// drawn a few degrees off points at another tick, or between two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "instrument.h"
#include "k729/aircraft.h"
#include "k729art/art.h"

namespace k729::pictures {
namespace {

constexpr int kWidth = 298, kHeight = 248;

// The rose turns about (150, 128). Its ticks run in from 77 pixels, the tens
// to 67 and the fives to 72, so a circle at 74.5 crosses every tick and one
// at 69.5 only the tens; nothing else is drawn on either circle.
constexpr double kRoseX = 150.0, kRoseY = 128.0;
constexpr double kEveryTick = 74.5, kTensOnly = 69.5;
// The pivots of the course pointer and of the bearing pointers.
constexpr double kCourseX = 147.0, kCourseY = 127.0;
constexpr double kBearingX = 148.0, kBearingY = 128.0;
// A pointer stands on its mark when it is nearer to it than to the ticks
// either side: within half of their 5 degrees.
constexpr double kOnTheMark = 2.5;

// Screen degrees clockwise from straight up, in [0, 360).
double wrap(double degrees) {
    const double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}
double apart(double a, double b) {
    const double d = wrap(a - b);
    return std::min(d, 360.0 - d);
}
double degreesOf(double dx, double dy) {
    return wrap(std::atan2(dx, -dy) * 180.0 / std::numbers::pi);
}

// The green channel between pixel centres.
double greenAt(const Picture& p, double x, double y) {
    const double fx = x - 0.5, fy = y - 0.5;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double tx = fx - x0, ty = fy - y0;
    const auto g = [&](int px, int py) { return static_cast<double>(p.at(px, py).g); };
    return (1 - ty) * ((1 - tx) * g(x0, y0) + tx * g(x0 + 1, y0)) +
           ty * ((1 - tx) * g(x0, y0 + 1) + tx * g(x0 + 1, y0 + 1));
}

bool roseGreen(art::Rgb c) {
    return c.g > 100 && c.g > c.r + 40 && c.b < 60;
}
bool yellow(art::Rgb c) {
    return c.r > 120 && c.r > c.g && c.b < 80;
}
bool blue(art::Rgb c) {
    return c.b > 140 && c.b > c.r + 80;
}
bool magenta(art::Rgb c) {
    return c.r > 140 && c.b > 140 && c.g < c.r - 60;
}

// The directions of the marks the circle of `radius` about the rose's middle
// crosses: the middle of each run of green along it, weighted by its green.
std::vector<double> ticksOn(const Picture& p, double radius) {
    constexpr int kSteps = 7200;
    std::vector<double> green(kSteps);
    for (int i = 0; i < kSteps; ++i) {
        const double a = i * 2.0 * std::numbers::pi / kSteps;
        green[i] = greenAt(p, kRoseX + radius * std::sin(a), kRoseY - radius * std::cos(a));
    }
    constexpr double kOn = 70.0;
    int first = 0; // start outside a tick
    while (first < kSteps && green[first] >= kOn)
        ++first;
    std::vector<double> ticks;
    double weight = 0, sum = 0;
    for (int k = 1; k <= kSteps; ++k) {
        const int i = (first + k) % kSteps;
        if (green[i] >= kOn) {
            weight += green[i], sum += green[i] * (first + k);
        } else if (weight > 0) {
            ticks.push_back(wrap(sum / weight * 360.0 / kSteps));
            weight = sum = 0;
        }
    }
    std::sort(ticks.begin(), ticks.end());
    return ticks;
}

struct Found {
    double degrees; // where the pointer points, clockwise from up
    double offset;  // how far its axis passes from its pivot, pixels
};

// A pointer drawn across the rose through (px, py): its pixels' main axis,
// turned to the end that reaches furthest from the pivot (the head; the
// tails are shorter).
std::optional<Found> needleAxis(const std::vector<std::pair<double, double>>& pixels, double px,
                                double py) {
    if (pixels.size() < 20) return std::nullopt;
    double mx = 0, my = 0;
    for (auto [x, y] : pixels)
        mx += x, my += y;
    mx /= pixels.size(), my /= pixels.size();
    double sxx = 0, syy = 0, sxy = 0;
    for (auto [x, y] : pixels)
        sxx += (x - mx) * (x - mx), syy += (y - my) * (y - my), sxy += (x - mx) * (y - my);
    const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
    double ux = std::cos(theta), uy = std::sin(theta);
    double ahead = 0, behind = 0;
    for (auto [x, y] : pixels) {
        const double t = (x - px) * ux + (y - py) * uy;
        ahead = std::max(ahead, t), behind = std::max(behind, -t);
    }
    if (behind > ahead) ux = -ux, uy = -uy;
    return Found{degreesOf(ux, uy), std::abs((mx - px) * uy - (my - py) * ux)};
}

std::vector<std::pair<double, double>> pixelsWhere(const std::function<bool(int, int)>& keep) {
    std::vector<std::pair<double, double>> out;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (keep(x, y)) out.emplace_back(x + 0.5, y + 0.5);
    return out;
}

class HsiReading : public Instrument {
protected:
    void SetUp() override { openGauge("QT_ORV_HSI", kWidth, kHeight); }
};

struct State {
    double heading, course, selected, green, blue;
};

// The rose's tick nearest to `degrees`, and that it is the tick of the rose
// value `value` at this heading.
void expectOnMark(const std::vector<double>& ticks, double degrees, double value, double heading,
                  const char* what) {
    ASSERT_FALSE(ticks.empty());
    double nearest = ticks.front();
    for (double t : ticks)
        if (apart(t, degrees) < apart(nearest, degrees)) nearest = t;
    EXPECT_LE(apart(nearest, degrees), kOnTheMark)
        << what << " points at " << degrees << ", between ticks";
    EXPECT_LE(apart(nearest, value - heading), 0.5)
        << what << " points at the tick at " << nearest << " on the screen, not at the mark of "
        << value << " (" << wrap(value - heading) << ")";
}

TEST_F(HsiReading, PointersStandOnTheRoseMarksOfTheirValues) {
    const State states[] = {
        {0, 30, 45, 90, 300},     {45, 120, 20, 300, 135},  {90, 270, 150, 200, 10},
        {135, 100, 170, 10, 230}, {225, 200, 315, 135, 60}, {300, 15, 240, 250, 160},
    };
    for (const State& s : states) {
        SCOPED_TRACE("heading " + std::to_string(s.heading));
        const auto state = [&](double green) {
            return drawnAt({{kHeading, s.heading},
                            {kCourse, s.course},
                            {kSelectedHeading, s.selected},
                            {kCourseDeviation, 0},
                            {kGreenBearing, green},
                            {kBlueBearing, s.blue}});
        };
        const Picture p = state(s.green);

        // The rose: a tick every 5 degrees of its scale, the long ones on the
        // tens, turned by the heading.
        const std::vector<double> every = ticksOn(p, kEveryTick), tens = ticksOn(p, kTensOnly);
        ASSERT_EQ(every.size(), 72u);
        ASSERT_EQ(tens.size(), 36u);
        for (double t : every)
            EXPECT_LE(apart(t, 5.0 * std::round((t + s.heading) / 5.0) - s.heading), 0.5) << t;
        for (double t : tens)
            EXPECT_LE(apart(t, 10.0 * std::round((t + s.heading) / 10.0) - s.heading), 0.5) << t;

        // The course pointer: yellow, the deviation bar on its line.
        const auto course = needleAxis(
            pixelsWhere([&](int x, int y) { return yellow(p.at(x, y)); }), kCourseX, kCourseY);
        ASSERT_TRUE(course);
        expectOnMark(every, course->degrees, s.course, s.heading, "the course pointer");
        EXPECT_LT(course->offset, 1.0);

        // The blue bearing pointer; its value is a bearing from the nose.
        const auto blueAxis = needleAxis(
            pixelsWhere([&](int x, int y) { return blue(p.at(x, y)); }), kBearingX, kBearingY);
        ASSERT_TRUE(blueAxis);
        expectOnMark(every, blueAxis->degrees, s.heading + s.blue, s.heading, "the blue pointer");
        EXPECT_LT(blueAxis->offset, 1.0);

        // The green bearing pointer shares the rose's green: its pixels are
        // those that change when it alone turns elsewhere, twice (away from
        // the pivot, where all three positions cross).
        const Picture away1 = state(wrap(s.green + 120)), away2 = state(wrap(s.green + 240));
        const auto greenAxis =
            needleAxis(pixelsWhere([&](int x, int y) {
                           const art::Rgb c = p.at(x, y);
                           return roseGreen(c) && c != away1.at(x, y) && c != away2.at(x, y) &&
                                  std::hypot(x + 0.5 - kBearingX, y + 0.5 - kBearingY) > 8.0;
                       }),
                       kBearingX, kBearingY);
        ASSERT_TRUE(greenAxis);
        expectOnMark(every, greenAxis->degrees, s.heading + s.green, s.heading,
                     "the green pointer");
        EXPECT_LT(greenAxis->offset, 1.0);

        // The heading bug: magenta, about the rose's middle, beyond its rim.
        double bx = 0, by = 0;
        int count = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (magenta(p.at(x, y))) bx += x + 0.5 - kRoseX, by += y + 0.5 - kRoseY, ++count;
        ASSERT_GT(count, 20);
        expectOnMark(every, degreesOf(bx, by), s.selected, s.heading, "the heading bug");
        EXPECT_GT(std::hypot(bx / count, by / count), 77.0) << "outside the rose's rim";
    }
}

// The heading readout's digits stand in the window's upper part (rows 24 to
// 32); the bug, when it comes to the top of the rose, stays below them: the
// window's upper part is drawn the same with the bug there as with the bug
// away.
TEST_F(HsiReading, HeadingBugStaysClearOfTheHeadingReadout) {
    constexpr int kLeft = 119, kRight = 174, kTop = 24, kBottom = 34; // inside the outline
    for (double heading : {0.0, 123.4, 359.0}) {
        SCOPED_TRACE(heading);
        const Picture away = drawnAt({{kHeading, heading}, {kSelectedHeading, heading + 180}});
        for (double off = -20; off <= 20; off += 2.5) {
            const Picture near = drawnAt({{kHeading, heading}, {kSelectedHeading, heading + off}});
            for (int y = kTop; y <= kBottom; ++y)
                for (int x = kLeft; x <= kRight; ++x)
                    ASSERT_EQ(near.at(x, y), away.at(x, y)) << off << ": " << x << "," << y;
        }
    }
}

} // namespace
} // namespace k729::pictures
