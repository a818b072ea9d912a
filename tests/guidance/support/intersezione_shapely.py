#!/usr/bin/env python3
"""Reads lines "A|B|R" of WKT (two polygons and the common parts computed by
the terminal) and prints, for each line, the area of the symmetric difference
between R and shapely's intersection of A and B, divided by that area."""
import sys
from shapely import wkt

for line in open(sys.argv[1]):
    a, b, r = line.rstrip("\n").split("|")
    expected = wkt.loads(a).intersection(wkt.loads(b))
    got = wkt.loads(r)
    diff = expected.symmetric_difference(got).area
    print(diff / max(expected.area, 1e-12), expected.area)
