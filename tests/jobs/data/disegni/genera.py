#!/usr/bin/python3
# Writes the drawing samples of the drawing tests with independent writers
# (ezdxf for DXF, ogr2ogr for KML and shapefiles) and, beside each, the
# expected import in <file>.expect.json. Kept for the record: the samples
# are committed; run it again (Debian's python3-ezdxf, gdal-bin) to remake them.
import json, os, subprocess, shutil
import ezdxf

here = os.path.dirname(os.path.abspath(__file__))

def expect(name, d):
    with open(os.path.join(here, name + ".expect.json"), "w") as f:
        json.dump(d, f)
        f.write("\n")

# R12: LINE, POINT, CIRCLE, TEXT, closed and open POLYLINE.
doc = ezdxf.new("R12")
m = doc.modelspace()
m.add_line((10, 20, 0), (30, 40, 0))
m.add_point((5, 6, 7))
m.add_circle((50, 60), radius=3)
m.add_text("WELL|1", dxfattribs={"insert": (1, 2)})
m.add_polyline2d([(100, 100), (200, 100), (150, 180)], close=True)
m.add_polyline2d([(300, 300), (310, 300), (320, 310)], close=False)
doc.saveas(os.path.join(here, "campo_r12.dxf"))
expect("campo_r12.dxf", {"contours": 2, "lines": 1, "points": 2, "vertices": 7, "bbox": [1, 2, 320, 310]})

# R2000: a grid-aligned rectangle as a closed LWPOLYLINE and a line.
doc = ezdxf.new("R2000")
m = doc.modelspace()
m.add_lwpolyline([(500000, 5000000), (500200, 5000000), (500200, 5000100), (500000, 5000100)], close=True)
m.add_line((500010, 5000010), (500010, 5000090))
doc.saveas(os.path.join(here, "rettangolo_lw.dxf"))
expect("rettangolo_lw.dxf", {"contours": 1, "lines": 1, "points": 0, "vertices": 5,
                             "bbox": [500000, 5000000, 500200, 5000100]})

# The DXF layer's extent: lines, an open LWPOLYLINE, a POLYLINE, points and
# texts (texts well inside: the layer counts a text by its anchor, ezdxf by
# its glyphs). The oracle is ezdxf's own bounding box of the drawing and, for
# the tracing-only extent, of the POLYLINE alone.
import ezdxf.bbox
doc = ezdxf.new("R2000")
m = doc.modelspace()
m.add_line((-12.5, 3, 0), (40, 18.25, 0))
m.add_line((7, -6.75, 0), (9, 2, 0))
m.add_lwpolyline([(20, 10), (55.5, 12), (61, 30)])
traccia = m.add_polyline2d([(-3, 44), (10, 51.5), (25, 47)])
m.add_point((-20.25, 20, 0))
m.add_point((30, 60.5, 2))
m.add_text("GATE", dxfattribs={"insert": (10, 20), "height": 1})
m.add_text("WELL 2", dxfattribs={"insert": (30, 30), "height": 1})
doc.saveas(os.path.join(here, "estensione.dxf"))
def scatola(entita):
    b = ezdxf.bbox.extents(entita)
    return [b.extmin.x, b.extmin.y, b.extmax.x, b.extmax.y]
expect("estensione.dxf", {"contours": 2, "lines": 2, "points": 2, "vertices": 6, "bbox": scatola(m),
                          "traced": scatola([traccia])})

# GeoJSON sources for ogr2ogr: a field with a hole, in lon/lat.
campo = {"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"name": "f"},
    "geometry": {"type": "Polygon", "coordinates": [
        [[11.0, 45.0], [11.01, 45.0], [11.01, 45.01], [11.0, 45.01], [11.0, 45.0]],
        [[11.004, 45.004], [11.006, 45.004], [11.006, 45.006], [11.004, 45.004]]]}}]}
src = os.path.join(here, "campo.geojson")
with open(src, "w") as f:
    json.dump(campo, f)

def ogr(*args):
    subprocess.run(["ogr2ogr", *args], check=True)

def bbox_utm(path, epsg):
    # The oracle: ogr2ogr reprojects to the UTM zone, ogrinfo tells the extent.
    tmp = os.path.join(here, "_tmp.geojson")
    if os.path.exists(tmp):
        os.remove(tmp)
    ogr("-f", "GeoJSON", "-t_srs", "EPSG:%d" % epsg, tmp, path)
    with open(tmp) as f:
        g = json.load(f)
    os.remove(tmp)
    xs, ys = [], []
    for ft in g["features"]:
        for ring in ft["geometry"]["coordinates"]:
            for x, y, *rest in ring:
                xs.append(x); ys.append(y)
    return [round(min(xs), 3), round(min(ys), 3), round(max(xs), 3), round(max(ys), 3)]

ogr("-f", "KML", os.path.join(here, "campo_gdal.kml"), src)
expect("campo_gdal.kml", {"contours": 2, "lines": 0, "points": 0, "vertices": 9, "zone": 32,
                          "bbox": bbox_utm(src, 32632)})

def shp(nome, t_srs, senza_prj=False):
    d = os.path.join(here, nome)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    ogr("-f", "ESRI Shapefile", "-t_srs", t_srs, os.path.join(d, nome + ".shp"), src)
    if senza_prj:
        os.remove(os.path.join(d, nome + ".prj"))
    return os.path.join(d, nome + ".shp")

p = shp("CAMPOGEO", "EPSG:4326")
expect("CAMPOGEO/CAMPOGEO.shp", {"contours": 2, "vertices": 9, "zone": 32, "bbox": bbox_utm(src, 32632)})
p = shp("CAMPOUTM", "EPSG:32632")
expect("CAMPOUTM/CAMPOUTM.shp", {"contours": 2, "vertices": 9, "zone": 32, "bbox": bbox_utm(src, 32632)})
# A national grid (Monte Mario / Italy zone 1): converted through PROJ.
p = shp("CAMPOGB", "EPSG:3003")
expect("CAMPOGB/CAMPOGB.shp", {"contours": 2, "vertices": 9, "zone": 32, "bbox": bbox_utm(p, 32632)})
# Metres without a .prj: refused.
p = shp("CAMPONOPRJ", "EPSG:32632", senza_prj=True)
expect("CAMPONOPRJ/CAMPONOPRJ.shp", {"refused": True})
os.remove(src)
