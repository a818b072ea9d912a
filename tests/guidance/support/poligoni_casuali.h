// Random simple polygons for the geometry tests: random points joined in a
// random order, then untangled by reversing the stretch between every two
// crossing edges until none cross (each reversal shortens the ring, so this
// ends). Non-convex and in either orientation; the ring comes back closed.
#pragma once

#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace velkor::test {

struct P {
    double x;
    double y;
};

inline std::vector<P> randomSimplePolygon(std::mt19937& rng, int n, double size)
{
    namespace bg = boost::geometry;
    using BPt = bg::model::d2::point_xy<double>;
    using BLine = bg::model::linestring<BPt>;
    std::uniform_real_distribution<double> u(-size, size);
    std::vector<P> pts(static_cast<std::size_t>(n));
    for (P& p : pts)
        p = {std::round(u(rng) * 10) / 10, std::round(u(rng) * 10) / 10};
    std::shuffle(pts.begin(), pts.end(), rng);
    auto cross = [](P a, P b, P c, P d) {
        const BLine s1{{a.x, a.y}, {b.x, b.y}};
        const BLine s2{{c.x, c.y}, {d.x, d.y}};
        return bg::intersects(s1, s2);
    };
    for (int guard = 0; guard < 10000; ++guard) {
        bool changed = false;
        for (int i = 0; i < n && !changed; ++i)
            for (int j = i + 2; j < n && !changed; ++j) {
                if (i == 0 && j == n - 1)
                    continue; // adjacent through the closing edge
                const P a = pts[static_cast<std::size_t>(i)];
                const P b = pts[static_cast<std::size_t>(i + 1)];
                const P c = pts[static_cast<std::size_t>(j)];
                const P d = pts[static_cast<std::size_t>((j + 1) % n)];
                if (cross(a, b, c, d)) {
                    std::reverse(pts.begin() + i + 1, pts.begin() + j + 1);
                    changed = true;
                }
            }
        if (!changed)
            break;
    }
    pts.push_back(pts.front());
    return pts;
}

} // namespace velkor::test
