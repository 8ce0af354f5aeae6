// Rotation by nearest-neighbour lookup: each pixel takes the colour of the
// source pixel under its centre, turned back. No blending, so no new colours
// and no dark fringes against the transparent black.
#include <algorithm>
#include <cmath>

#include "k729art/art.h"

namespace k729::art {

Canvas rotated(const Canvas& picture, double degrees) {
    if (!std::isfinite(degrees) || std::fabs(degrees) > 45.0) return picture;
    const double theta = degrees * (3.14159265358979323846 / 180.0);
    const double c = std::cos(theta), s = std::sin(theta);
    const double halfW = picture.width() / 2.0, halfH = picture.height() / 2.0;

    Canvas out(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        const double dy = y + 0.5 - halfH;
        for (int x = 0; x < picture.width(); ++x) {
            const double dx = x + 0.5 - halfW;
            // Within the picture's own size of the centre, so the floors
            // below always fit an int.
            const double sx = std::floor(halfW + dx * c + dy * s);
            const double sy = std::floor(halfH - dx * s + dy * c);
            out.set(x, y, picture.at(static_cast<int>(sx), static_cast<int>(sy)));
        }
    }
    return out;
}

void radialBar(Canvas& canvas, double cx, double cy, double inner, double outer, double degrees,
               double width, Rgb colour) {
    const double theta = degrees * (3.14159265358979323846 / 180.0);
    // Along the radius (u) and across it (v), y pointing down.
    const double ux = std::sin(theta), uy = -std::cos(theta);
    const double vx = -uy * width / 2.0, vy = ux * width / 2.0;
    canvas.fillPolygon({{cx + ux * inner - vx, cy + uy * inner - vy},
                        {cx + ux * outer - vx, cy + uy * outer - vy},
                        {cx + ux * outer + vx, cy + uy * outer + vy},
                        {cx + ux * inner + vx, cy + uy * inner + vy}},
                       colour);
}

void stamp(Canvas& canvas, const Canvas& picture, double x, double y, double degrees) {
    if (!std::isfinite(degrees) || !std::isfinite(x) || !std::isfinite(y)) return;
    const double theta = std::fmod(degrees, 360.0) * (3.14159265358979323846 / 180.0);
    const double c = std::cos(theta), s = std::sin(theta);
    const double halfW = picture.width() / 2.0, halfH = picture.height() / 2.0;
    // The picture's half diagonal bounds where its turned pixels can land.
    const double reach = std::hypot(halfW, halfH) + 1.0;
    const double left = std::clamp(std::floor(x - reach), 0.0, static_cast<double>(canvas.width()));
    const double right = std::clamp(std::ceil(x + reach), 0.0, static_cast<double>(canvas.width()));
    const double top = std::clamp(std::floor(y - reach), 0.0, static_cast<double>(canvas.height()));
    const double bottom =
        std::clamp(std::ceil(y + reach), 0.0, static_cast<double>(canvas.height()));
    for (int row = static_cast<int>(top); row < static_cast<int>(bottom); ++row) {
        const double dy = row + 0.5 - y;
        for (int col = static_cast<int>(left); col < static_cast<int>(right); ++col) {
            const double dx = col + 0.5 - x;
            // Within `reach` of the centre, so the floors fit an int.
            const double sx = std::floor(halfW + dx * c + dy * s);
            const double sy = std::floor(halfH - dx * s + dy * c);
            const Rgb colour = picture.at(static_cast<int>(sx), static_cast<int>(sy));
            if (colour != kTransparent) canvas.set(col, row, colour);
        }
    }
}

} // namespace k729::art
