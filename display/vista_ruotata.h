// The rotated view of a map frame: plane metres turned so that a direction
// points up, with the frame's work point at the origin. The map scene, the
// straightened view and the coverage strips all draw through it.
#pragma once

namespace velkor {

struct ViewPoint {
    double x = 0.0;
    double y = 0.0;
};

// The rotated-view transform of one frame: a plane point P is drawn at P
// minus the work point, turned by pi/2 - D, so that the direction D points
// up and distances are kept. Cheap to copy; sin and cos are taken once.
class RotatedView {
public:
    // North up, origin at (0, 0).
    RotatedView() = default;
    // Origin at the work point (est, nord); `direzione` (mathematical
    // radians) points up. A direction that is not finite counts as north.
    RotatedView(double origEst, double origNord, double direzione);

    double OrigEst() const { return e0_; }
    double OrigNord() const { return n0_; }
    double Direzione() const { return dir_; }

    // Plane metres -> rotated view.
    ViewPoint DaPiano(double est, double nord) const
    {
        const double dx = est - e0_;
        const double dy = nord - n0_;
        return {dx * sin_ - dy * cos_, dx * cos_ + dy * sin_};
    }
    // Rotated view -> plane metres.
    ViewPoint APiano(double x, double y) const
    {
        return {e0_ + x * sin_ + y * cos_, n0_ - x * cos_ + y * sin_};
    }

private:
    double e0_ = 0.0;
    double n0_ = 0.0;
    double dir_ = 1.5707963267948966;
    double sin_ = 1.0;
    double cos_ = 0.0;
};

} // namespace velkor
