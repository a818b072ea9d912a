#!/usr/bin/python3
# The crossings of the DXF mode's shifted AB lines with three fields,
# computed by shapely (Debian's python3-shapely) as the oracle of the pass
# cutting: writes passate_dxf_shapely.txt beside this script.
# Each line: case side k n x1 y1 ... (side L: the AB line shifted k widths
# to the left, k from 0; R: k widths to the right, k from 1), the crossing
# points of that infinite line with the field's boundary.
import math, os
from shapely.geometry import LineString, Polygon

casi = {
    "rettangolo_x": ([(500000, 5000000), (500200, 5000000), (500200, 5000100), (500000, 5000100)],
                     (500010, 5000005), (500100, 5000005), 10.0),
    "rettangolo_y": ([(500000, 5000000), (500200, 5000000), (500200, 5000100), (500000, 5000100)],
                     (500005, 5000010), (500005, 5000090), 10.0),
    "concavo": ([(1000, 1000), (1100, 1000), (1100, 1040), (1040, 1040), (1040, 1100), (1000, 1100)],
                (1002, 1090), (1090, 1002), 7.0),
}

out = []
for nome, (pol, a, b, w) in casi.items():
    anello = Polygon(pol).exterior
    d = math.atan2(b[1] - a[1], b[0] - a[0])
    for lato, segno, primo in (("L", 1, 0), ("R", -1, 1)):
        k = primo
        while True:
            ox = w * k * math.cos(d + segno * math.pi / 2)
            oy = w * k * math.sin(d + segno * math.pi / 2)
            L = 1e5
            linea = LineString([(a[0] + ox - L * math.cos(d), a[1] + oy - L * math.sin(d)),
                                (a[0] + ox + L * math.cos(d), a[1] + oy + L * math.sin(d))])
            x = linea.intersection(anello)
            punti = [] if x.is_empty else ([x] if x.geom_type == "Point" else list(x.geoms))
            if len(punti) < 2:
                out.append("%s %s %d 0" % (nome, lato, k))
                break
            out.append("%s %s %d %d %s" % (nome, lato, k, len(punti),
                       " ".join("%.9f %.9f" % (p.x, p.y) for p in punti)))
            k += 1

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "passate_dxf_shapely.txt"), "w") as f:
    f.write("\n".join(out) + "\n")
