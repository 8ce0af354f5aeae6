#include "turned.h"

#include "compose.h"

#include <pixman.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace k729::render::detail {
namespace {

// Cairo's 16.16 numbers: rounded to the nearest, ties to even, by adding a
// magic number whose last mantissa bit is worth 1/65536 and reading the
// low word. Wraps as cairo's does; callers keep values in range.
std::int32_t fixed16(double d) {
    const double sum = d + 103079215104.0; // 1.5 * 2^36
    std::uint64_t bits;
    std::memcpy(&bits, &sum, sizeof bits);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// Cairo rounds halves up.
double roundHalfUp(double d) {
    return std::floor(d + 0.5);
}

// A quarter turn, a flip or near one (to 1/256): cairo samples such a
// pattern nearest-neighbour when it moves by whole pixels, and otherwise
// skips its correction of the translation.
bool nearQuarterTurn(const cairo_matrix_t& m) {
    constexpr double kEpsilon = 1.0 / 256;
    const double det = m.xx * m.yy - m.yx * m.xy;
    if (!(std::fabs(det * det - 1.0) < kEpsilon)) return false;
    return (std::fabs(m.xy) < kEpsilon && std::fabs(m.yx) < kEpsilon) ||
           (std::fabs(m.xx) < kEpsilon && std::fabs(m.yy) < kEpsilon);
}

// The box holding the corners of (x1, y1)-(x2, y2) mapped by `m`.
struct Bounds {
    double minX, minY, maxX, maxY;
};
Bounds mappedBounds(const cairo_matrix_t& m, double x1, double y1, double x2, double y2) {
    double qx[4] = {x1, x2, x1, x2}, qy[4] = {y1, y1, y2, y2};
    for (int i = 0; i < 4; ++i)
        cairo_matrix_transform_point(&m, &qx[i], &qy[i]);
    return {std::min({qx[0], qx[1], qx[2], qx[3]}), std::min({qy[0], qy[1], qy[2], qy[3]}),
            std::max({qx[0], qx[1], qx[2], qx[3]}), std::max({qy[0], qy[1], qy[2], qy[3]})};
}

// The target pixels a bilinear pattern can reach: the picture's corners
// mapped back, widened by half a pixel (in the picture where it is shrunk,
// else on the target), rounded outward by halves up.
std::optional<Box> sourceExtents(const cairo_matrix_t& toPicture, int width, int height) {
    double x1 = 0, y1 = 0, x2 = width, y2 = height;
    const bool padX = std::hypot(toPicture.xx, toPicture.yx) < 1.0;
    const bool padY = std::hypot(toPicture.xy, toPicture.yy) < 1.0;
    if (padX) x1 -= 0.5, x2 += 0.5;
    if (padY) y1 -= 0.5, y2 += 0.5;
    cairo_matrix_t toTarget = toPicture;
    if (cairo_matrix_invert(&toTarget) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    auto [minX, minY, maxX, maxY] = mappedBounds(toTarget, x1, y1, x2, y2);
    if (!padX) minX -= 0.5, maxX += 0.5;
    if (!padY) minY -= 0.5, maxY += 0.5;
    // Far beyond any target: cairo clamps these, we leave them to it.
    constexpr double kFar = 1 << 22;
    for (double v : {minX, maxX, minY, maxY})
        if (!(std::fabs(v) < kFar)) return std::nullopt;
    const int left = static_cast<int>(roundHalfUp(minX)),
              right = static_cast<int>(roundHalfUp(maxX));
    const int top = static_cast<int>(roundHalfUp(minY)),
              bottom = static_cast<int>(roundHalfUp(maxY));
    return Box{left, top, right - left, bottom - top};
}

// Whether all the area's samples fall within one picture pixel, give or
// take cairo's margin for a bilinear filter: cairo then draws that pixel's
// colour, unfiltered, or nothing.
bool samplesOnePixel(const cairo_matrix_t& toPicture, const Box& area) {
    constexpr double kReach = 0.495;
    const double x1 = area.x + 0.5, y1 = area.y + 0.5;
    const auto [minX, minY, maxX, maxY] =
        mappedBounds(toPicture, x1, y1, x1 + (area.w - 1), y1 + (area.h - 1));
    return std::floor(maxX + kReach) + 1 - std::floor(minX - kReach) == 1 &&
           std::floor(maxY + kReach) + 1 - std::floor(minY - kReach) == 1;
}

// Moves whole pixels of the matrix's translation into a shift so that both
// stay small, choosing the split whose larger part is least.
void splitTranslation(cairo_matrix_t& m, int& shiftX, int& shiftY) {
    cairo_matrix_translate(&m, 0, 0);
    shiftX = shiftY = 0;
    if (m.x0 == 0.0 && m.y0 == 0.0) return;
    double tx = m.x0, ty = m.y0;
    double norm = std::max(std::fabs(tx), std::fabs(ty));
    for (int i = -1; i < 2; i += 2)
        for (int j = -1; j < 2; j += 2) {
            double den = (m.xx + i) * (m.yy + j) - m.xy * m.yx;
            if (std::fabs(den) < DBL_EPSILON) continue;
            double x = m.y0 * m.xy - m.x0 * (m.yy + j);
            double y = m.x0 * m.yx - m.y0 * (m.xx + i);
            den = 1 / den;
            x *= den;
            y *= den;
            const double newNorm = std::max(std::fabs(x), std::fabs(y));
            if (norm > newNorm) {
                norm = newNorm;
                tx = x;
                ty = y;
            }
        }
    tx = std::floor(tx);
    ty = std::floor(ty);
    shiftX = static_cast<int>(-tx);
    shiftY = static_cast<int>(-ty);
    cairo_matrix_translate(&m, tx, ty);
}

} // namespace

std::optional<TurnedSampling> turnedSampling(const cairo_matrix_t& toPicture, int pictureWidth,
                                             int pictureHeight, int targetWidth, int targetHeight) {
    for (double v :
         {toPicture.xx, toPicture.yx, toPicture.xy, toPicture.yy, toPicture.x0, toPicture.y0})
        if (!std::isfinite(v)) return std::nullopt;
    if (pictureWidth <= 0 || pictureHeight <= 0 || nearQuarterTurn(toPicture)) return std::nullopt;

    // The area: the target within the pattern's reach.
    const std::optional<Box> source = sourceExtents(toPicture, pictureWidth, pictureHeight);
    if (!source) return std::nullopt;
    TurnedSampling s;
    const int left = std::max(0, source->x), top = std::max(0, source->y);
    const int right = std::min(targetWidth, source->x + source->w);
    const int bottom = std::min(targetHeight, source->y + source->h);
    if (left >= right || top >= bottom) return s; // nothing is drawn
    s.area = {left, top, right - left, bottom - top};
    if (samplesOnePixel(toPicture, s.area)) return std::nullopt;

    cairo_matrix_t m = toPicture;
    // Whole pixels of the shift too large for an int: cairo's own way.
    constexpr double kShiftLimit = 1 << 30;
    if (!(std::fabs(m.x0) < kShiftLimit && std::fabs(m.y0) < kShiftLimit)) return std::nullopt;
    splitTranslation(m, s.shiftX, s.shiftY);

    // Pixman's numbers hold 32767 at most; beyond, cairo fails to draw.
    constexpr double kPixmanMax = 32767;
    for (double v : {m.xx, m.xy, m.x0, m.yx, m.yy, m.y0})
        if (!(std::fabs(v) <= kPixmanMax)) return std::nullopt;
    pixman_transform_t t = {{{fixed16(m.xx), fixed16(m.xy), fixed16(m.x0)},
                             {fixed16(m.yx), fixed16(m.yy), fixed16(m.y0)},
                             {0, 0, pixman_fixed_1}}};

    // Rounding the matrix moves far pixels; the translation is corrected
    // so that pixman and cairo agree at the middle of the area.
    cairo_matrix_t inverse = m;
    if (cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS) {
        const double xc = s.area.x + s.area.w / 2.0, yc = s.area.y + s.area.h / 2.0;
        for (int pass = 0; pass < 5; ++pass) {
            pixman_vector_t v = {{fixed16(xc), fixed16(yc), pixman_fixed_1}};
            if (!pixman_transform_point_3d(&t, &v)) break;
            double x = pixman_fixed_to_double(v.vector[0]);
            double y = pixman_fixed_to_double(v.vector[1]);
            cairo_matrix_transform_point(&inverse, &x, &y);
            x -= xc;
            y -= yc;
            cairo_matrix_transform_distance(&m, &x, &y);
            const std::int32_t dx = fixed16(x), dy = fixed16(y);
            // A correction that leaves pixman's numbers: cairo's own way.
            const std::int64_t x0 = std::int64_t{t.matrix[0][2]} - dx;
            const std::int64_t y0 = std::int64_t{t.matrix[1][2]} - dy;
            constexpr std::int64_t kLow = INT32_MIN, kHigh = INT32_MAX;
            if (x0 < kLow || x0 > kHigh || y0 < kLow || y0 > kHigh) return std::nullopt;
            t.matrix[0][2] = static_cast<std::int32_t>(x0);
            t.matrix[1][2] = static_cast<std::int32_t>(y0);
            if (dx == 0 && dy == 0) break;
        }
    }
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            s.transform[r][c] = t.matrix[r][c];

    // Every position pixman computes in the area must fit its 16.16 numbers
    // with room for the half pixel it subtracts; positions are linear, so
    // the corners tell.
    constexpr std::int64_t kRoom = std::int64_t{1} << 30;
    constexpr int kMaxWhole = 32767; // a shifted pixel's place in 16.16
    for (int y : {s.area.y, s.area.y + s.area.h - 1})
        for (int x : {s.area.x, s.area.x + s.area.w - 1}) {
            if (std::abs(x + s.shiftX) > kMaxWhole || std::abs(y + s.shiftY) > kMaxWhole)
                return std::nullopt;
            for (int r = 0; r < 2; ++r) {
                const std::int64_t p = std::int64_t{s.transform[r][0]} * (x + s.shiftX) +
                                       std::int64_t{s.transform[r][1]} * (y + s.shiftY) +
                                       s.transform[r][2] +
                                       ((std::int64_t{s.transform[r][0]} * 0x8000 +
                                         std::int64_t{s.transform[r][1]} * 0x8000 + 0x8000) >>
                                        16);
                if (p <= -kRoom || p >= kRoom) return std::nullopt;
            }
        }
    return s;
}

namespace {

// Four premultiplied pixels weighed by 8-bit fractions (256ths, from the
// 7 bits pixman keeps), each channel's sum truncated. Two channels share a
// 64-bit word, 32 bits apart, so that no sum reaches the next.
std::uint32_t bilinear(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br,
                       int fx, int fy) {
    const std::uint64_t wTl = static_cast<std::uint64_t>((256 - fx) * (256 - fy));
    const std::uint64_t wTr = static_cast<std::uint64_t>(fx * (256 - fy));
    const std::uint64_t wBl = static_cast<std::uint64_t>((256 - fx) * fy);
    const std::uint64_t wBr = static_cast<std::uint64_t>(fx * fy);
    // Alpha and blue where they stand, 24 bits apart.
    auto alphaBlue = [](std::uint32_t p) -> std::uint64_t { return p & 0xFF0000FFu; };
    // Red and green moved apart: red to bits 32-39, green at 8-15.
    auto redGreen = [](std::uint32_t p) -> std::uint64_t {
        return ((std::uint64_t{p} << 16) & 0x000000FF00000000ull) | (p & 0x0000FF00u);
    };
    const std::uint64_t ab =
        alphaBlue(tl) * wTl + alphaBlue(tr) * wTr + alphaBlue(bl) * wBl + alphaBlue(br) * wBr;
    const std::uint64_t rg =
        redGreen(tl) * wTl + redGreen(tr) * wTr + redGreen(bl) * wBl + redGreen(br) * wBr;
    const std::uint64_t out =
        (ab & 0x0000FF0000FF0000ull) | ((rg >> 16) & 0x000000FF00000000ull) | (rg & 0xFF000000ull);
    return static_cast<std::uint32_t>(out >> 16);
}

} // namespace

namespace {

// The span's loop, once with a window to look through and once without.
// Everything it reads is in locals: its stores to the target could alias
// anything reached through a pointer.
//
// Positions are kept in 64 bits: within the sampling's area each fits pixman's
// 16.16 numbers (turnedSampling checks), but a step past the span's end need not.
template <bool Windowed>
void sampleSpan(const unsigned char* picture, std::ptrdiff_t pictureStride, int w, int h,
                unsigned char* out, int x0, int x1, std::int64_t px, std::int64_t py,
                std::int64_t stepX, std::int64_t stepY, const unsigned char* window) {
    for (int x = x0; x < x1; ++x, px += stepX, py += stepY) {
        if constexpr (Windowed)
            if (!window[x - x0]) continue;
        // The four pixels around the position less half a pixel, and 7 bits
        // of its fraction; pixels beyond the picture are transparent.
        const std::int32_t sx = static_cast<std::int32_t>(px - 0x8000);
        const std::int32_t sy = static_cast<std::int32_t>(py - 0x8000);
        const int left = sx >> 16, top = sy >> 16;
        // Not one of the four on the picture: left < -1 or >= w, and so top.
        if (static_cast<unsigned>(left + 1) > static_cast<unsigned>(w) ||
            static_cast<unsigned>(top + 1) > static_cast<unsigned>(h))
            continue;
        std::uint32_t tl = 0, tr = 0, bl = 0, br = 0;
        if (static_cast<unsigned>(left) < static_cast<unsigned>(w - 1) &&
            static_cast<unsigned>(top) < static_cast<unsigned>(h - 1)) {
            // All four on it, as most are.
            const unsigned char* p = picture + static_cast<std::ptrdiff_t>(top) * pictureStride +
                                     4 * static_cast<std::ptrdiff_t>(left);
            std::memcpy(&tl, p, 4);
            std::memcpy(&tr, p + 4, 4);
            std::memcpy(&bl, p + pictureStride, 4);
            std::memcpy(&br, p + pictureStride + 4, 4);
        } else {
            auto load = [&](std::uint32_t& v, int px, int py) {
                if (px >= 0 && px < w && py >= 0 && py < h)
                    std::memcpy(&v,
                                picture + static_cast<std::ptrdiff_t>(py) * pictureStride +
                                    4 * static_cast<std::ptrdiff_t>(px),
                                4);
            };
            load(tl, left, top);
            load(tr, left + 1, top);
            load(bl, left, top + 1);
            load(br, left + 1, top + 1);
        }
        if ((tl | tr | bl | br) == 0) continue;
        // Four alike weigh to themselves, whatever the fractions.
        const int fx = ((sx >> 9) & 0x7F) << 1, fy = ((sy >> 9) & 0x7F) << 1;
        const std::uint32_t sample =
            tl == tr && tl == bl && tl == br ? tl : bilinear(tl, tr, bl, br, fx, fy);
        if (sample == 0) continue;
        unsigned char* pixel = out + 4 * static_cast<std::ptrdiff_t>(x);
        std::uint32_t d = sample;
        if (sample >> 24 != 0xFF) {
            std::memcpy(&d, pixel, 4);
            d = over(sample, d);
        }
        std::memcpy(pixel, &d, 4);
    }
}

} // namespace

void paintTurnedSpan(const TurnedSampling& s, const Pixels& picture, const Pixels& target, int y,
                     int x0, int x1, const unsigned char* window) {
    const std::int32_t(&t)[2][3] = s.transform;
    // The position of a pixel's middle, as pixman maps it: whole parts and
    // the half apart, the half rounded once.
    auto at = [&](int r, int x) {
        return static_cast<std::int32_t>(
            std::int64_t{t[r][0]} * (x + s.shiftX) + std::int64_t{t[r][1]} * (y + s.shiftY) +
            t[r][2] +
            ((std::int64_t{t[r][0]} * 0x8000 + std::int64_t{t[r][1]} * 0x8000 + 0x8000) >> 16));
    };
    unsigned char* out = target.data + static_cast<std::ptrdiff_t>(y) * target.stride;
    if (window)
        sampleSpan<true>(picture.data, picture.stride, picture.width, picture.height, out, x0, x1,
                         at(0, x0), at(1, x0), t[0][0], t[1][0], window);
    else
        sampleSpan<false>(picture.data, picture.stride, picture.width, picture.height, out, x0, x1,
                          at(0, x0), at(1, x0), t[0][0], t[1][0], nullptr);
}

} // namespace k729::render::detail
