#!/usr/bin/env python3
"""Build the compact world map that the window's map pane draws.

Input (kept unchanged outside the repository, see data/README.md):
  world-atlas/land-50m.json        land outlines at 1:50m
  world-atlas/countries-50m.json   country outlines at 1:50m (for the borders)
  world-atlas/countries-110m.json  land and countries at 1:110m (whole-world view)

They are quantized TopoJSON: each arc is a list of integer steps that a
`transform` turns into degrees. The output holds the arcs already decoded,
joined into rings (land) and lines (borders between two countries), as
fixed-point coordinates in steps of 1/10,000 degree, each point written as
the zigzag varint difference to the one before.

Output file (all integers little-endian):
  "WXWMAP01"                        8 bytes
  u32 layer count
  per layer: u8 kind (1 land, 2 borders), u8 detail (110 or 50),
             u16 0, u32 line count, u32 payload bytes, then the payload:
             per line: varint point count, then per point zigzag varint
             d(lon) and d(lat), the first point's difference taken to (0, 0).

Deterministic: rerunning on the same inputs gives a byte-identical file.
Python 3 standard library only.
"""

import argparse
import json
import os
import struct
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_RAW = os.path.normpath(os.path.join(REPO, '..', 'shared', 'data', 'raw', 'world-atlas'))
DEFAULT_OUT = os.path.join(REPO, 'data', 'world-map.bin')

MAGIC = b'WXWMAP01'
UNITS_PER_DEGREE = 10000
KIND_LAND = 1
KIND_BORDERS = 2


def decode_arcs(topology):
    """Every arc as a list of fixed-point (lon, lat) points."""
    sx, sy = topology['transform']['scale']
    tx, ty = topology['transform']['translate']
    arcs = []
    for arc in topology['arcs']:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            lon = round((x * sx + tx) * UNITS_PER_DEGREE)
            lat = round((y * sy + ty) * UNITS_PER_DEGREE)
            lon = max(-180 * UNITS_PER_DEGREE, min(180 * UNITS_PER_DEGREE, lon))
            lat = max(-90 * UNITS_PER_DEGREE, min(90 * UNITS_PER_DEGREE, lat))
            points.append((lon, lat))
        arcs.append(points)
    return arcs


def arc_points(arcs, index):
    return arcs[index] if index >= 0 else arcs[~index][::-1]


def ring_points(arcs, ring):
    points = []
    for index in ring:
        part = arc_points(arcs, index)
        # Each arc starts where the one before it ended.
        points.extend(part if not points else part[1:])
    return points


def polygons_of(geometry):
    if geometry['type'] == 'Polygon':
        return [geometry['arcs']]
    if geometry['type'] == 'MultiPolygon':
        return geometry['arcs']
    return []


def land_rings(topology, object_name):
    arcs = decode_arcs(topology)
    rings = []
    for geometry in topology['objects'][object_name]['geometries']:
        for polygon in polygons_of(geometry):
            for ring in polygon:
                points = dedupe(ring_points(arcs, ring))
                if len(points) >= 4:
                    rings.append(points)
    return rings


def border_lines(topology):
    """Arcs that two different countries share: the borders, not the coasts."""
    arcs = decode_arcs(topology)
    owners = {}
    for number, geometry in enumerate(topology['objects']['countries']['geometries']):
        for polygon in polygons_of(geometry):
            for ring in polygon:
                for index in ring:
                    owners.setdefault(index if index >= 0 else ~index, set()).add(number)
    lines = []
    for index in sorted(owners):
        if len(owners[index]) >= 2:
            points = dedupe(arcs[index])
            if len(points) >= 2:
                lines.append(points)
    return lines


def dedupe(points):
    out = []
    for point in points:
        if not out or out[-1] != point:
            out.append(point)
    return out


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def zigzag(value):
    return (value << 1) if value >= 0 else ((-value << 1) - 1)


def encode_lines(lines):
    out = bytearray()
    for points in lines:
        out += varint(len(points))
        px = py = 0
        for x, y in points:
            out += varint(zigzag(x - px))
            out += varint(zigzag(y - py))
            px, py = x, y
    return bytes(out)


def build(raw):
    def load(name):
        with open(os.path.join(raw, name), encoding='utf-8') as f:
            return json.load(f)

    small = load('countries-110m.json')
    land50 = load('land-50m.json')
    countries50 = load('countries-50m.json')
    layers = [
        (KIND_LAND, 110, land_rings(small, 'land')),
        (KIND_BORDERS, 110, border_lines(small)),
        (KIND_LAND, 50, land_rings(land50, 'land')),
        (KIND_BORDERS, 50, border_lines(countries50)),
    ]
    out = bytearray(MAGIC)
    out += struct.pack('<I', len(layers))
    for kind, detail, lines in layers:
        payload = encode_lines(lines)
        out += struct.pack('<BBHII', kind, detail, 0, len(lines), len(payload))
        out += payload
    return bytes(out), [(kind, detail, len(lines), sum(len(p) for p in lines)) for kind, detail, lines in layers]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--raw', default=DEFAULT_RAW, help='the world-atlas folder')
    parser.add_argument('--out', default=DEFAULT_OUT, help='the file to write')
    args = parser.parse_args(argv)
    data, summary = build(args.raw)
    tmp = args.out + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data)
    os.replace(tmp, args.out)
    for kind, detail, lines, points in summary:
        print('%s 1:%dm: %d lines, %d points' % ('land' if kind == KIND_LAND else 'borders', detail, lines, points))
    print('%s: %d bytes' % (args.out, len(data)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
