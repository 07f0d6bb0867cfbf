#!/usr/bin/env python3
"""Build the compact real-world airport dataset that ships in data/.

The dataset feeds the demo, the benchmarks and the large test fixtures: it is
turned into a sample simulator installation, so it only keeps what a scenery
file can describe (airports, runways, ILS, radio frequencies, parking and
taxiway names).

Inputs (kept unchanged outside the repository, see data/README.md):
  ourairports-airports.sqlite.xz   airports, fallback runways and frequencies
  ourairports-countries.json       country names and continents
  ourairports-regions.json         region (state/province) names
  flightgear-apt.dat.gz            runways, frequencies, parking, taxiways
  flightgear-nav.dat.gz            ILS and localizers

Output is deterministic: records are sorted, nothing depends on the clock and
the gzip header carries no time stamp, so a rerun on the same inputs gives
byte-identical files.

Python 3 standard library only.
"""

import argparse
import gzip
import json
import lzma
import math
import os
import re
import shutil
import sqlite3
import sys
import tempfile
import unicodedata

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_RAW = os.path.normpath(os.path.join(REPO, '..', 'shared', 'data', 'raw'))
DEFAULT_OUT = os.path.join(REPO, 'data')

AIRPORT_TYPES = ('small_airport', 'medium_airport', 'large_airport', 'seaplane_base')
MAX_IDENT = 8
MAX_PARKING = 200
MAX_TAXIWAYS = 100
MAX_TAXI_NAME = 8
MAX_ILS_IDENT = 8
MAX_PARKING_NUMBER = 8191

# Two sources can reuse an identifier for different fields (idents are
# recycled when a strip closes). A scenery record further than this from the
# airport's reference point belongs to some other field.
MAX_JOIN_KM = 20.0
# Joining through a local or FAA code is weaker evidence than the ident, so
# it needs the field to be practically on top of the reference point.
MAX_ALT_JOIN_KM = 5.0

MIN_COM_KHZ = 108000
MAX_COM_KHZ = 400000

EARTH_RADIUS_M = 6371008.8
FEET_PER_METRE = 1.0 / 0.3048

# Surface codes written to the R lines.
SURF_UNKNOWN, SURF_DIRT, SURF_CONCRETE, SURF_ASPHALT, SURF_GRASS = 0, 1, 2, 3, 4
SURF_GRAVEL, SURF_OIL_TREATED, SURF_MATS, SURF_SNOW, SURF_CORAL, SURF_WATER = 5, 6, 7, 8, 9, 10

APT_SURFACE = {
    1: SURF_ASPHALT, 2: SURF_CONCRETE, 3: SURF_GRASS, 4: SURF_DIRT, 5: SURF_GRAVEL,
    12: SURF_DIRT,      # dry lakebed
    13: SURF_WATER, 14: SURF_SNOW,
    15: SURF_UNKNOWN,   # transparent: painted on top of the photo scenery
}

OA_SURFACE = {
    'asphalt': SURF_ASPHALT, 'concrete': SURF_CONCRETE, 'grass': SURF_GRASS,
    'turf': SURF_GRASS, 'dirt': SURF_DIRT, 'gravel': SURF_GRAVEL, 'water': SURF_WATER,
    'snow': SURF_SNOW, 'ice': SURF_SNOW, 'coral': SURF_CORAL,
    'metal': SURF_MATS,  # pierced steel planking and similar matting
}

# Frequency service codes written to the F lines.
F_ATIS, F_MULTICOM, F_UNICOM, F_CTAF, F_GROUND, F_TOWER, F_CLEARANCE = 1, 2, 3, 4, 5, 6, 7
F_APPROACH, F_DEPARTURE, F_CENTER, F_FSS, F_AWOS, F_ASOS = 8, 9, 10, 11, 12, 13

APT_FREQ_ROW = {50: F_ATIS, 51: F_UNICOM, 52: F_CLEARANCE, 53: F_GROUND,
                54: F_TOWER, 55: F_APPROACH, 56: F_DEPARTURE}

OA_FREQ_COLUMNS = (('atis', F_ATIS), ('tower', F_TOWER), ('ground', F_GROUND),
                   ('clearance', F_CLEARANCE), ('unicom', F_UNICOM),
                   ('approach', F_APPROACH), ('departure', F_DEPARTURE))

# Parking name codes written to the P lines.
PN_PARKING, PN_GATE, PN_DOCK, PN_GATE_A = 1, 10, 11, 12
PN_DIRECTION = {'N': 2, 'NE': 3, 'E': 4, 'SE': 5, 'S': 6, 'SW': 7, 'W': 8, 'NW': 9}

# Parking type codes written to the P lines.
PT_UNKNOWN, PT_RAMP_GA, PT_RAMP_GA_SMALL, PT_RAMP_GA_MEDIUM, PT_RAMP_GA_LARGE = 0, 1, 2, 3, 4
PT_RAMP_CARGO, PT_RAMP_MIL_CARGO, PT_RAMP_MIL_COMBAT = 5, 6, 7
PT_GATE_SMALL, PT_GATE_MEDIUM, PT_GATE_HEAVY, PT_DOCK_GA = 8, 9, 10, 11


# ---------------------------------------------------------------- helpers

def clean(text):
    """One field of a tab-separated line: no tabs or line breaks inside."""
    if text is None:
        return ''
    text = str(text)
    for ch in '\t\r\n\v\f':
        text = text.replace(ch, ' ')
    return text.strip()


def decode_line(raw):
    """apt.dat is mostly ASCII but mixes UTF-8 and Latin-1 names."""
    try:
        return raw.decode('utf-8')
    except UnicodeDecodeError:
        pass
    try:
        return raw.decode('cp1252')
    except UnicodeDecodeError:
        return raw.decode('latin-1')


# ------------------------------------------------------ Windows-1252 text
#
# The simulator's files hold single-byte Windows-1252 text, so every text the
# dataset carries is brought inside that code page here, once: a letter the
# code page cannot hold would otherwise reach the files as '?'. Letters it can
# hold (é, ü, ß, ø, ž, œ) stay as they are.

# Letters that a Unicode decomposition does not reduce to a letter of the code
# page: the ones the sources use, with their other case and next of kin (the
# other click letters, the other apostrophe letter). A letter missing here
# stops the build (see check_windows1252) rather than being guessed at.
TRANSLITERATION = {
    '\u0141': 'L', '\u0142': 'l',   # Ł ł (Polish)
    '\u0110': 'D', '\u0111': 'd',   # Đ đ (Croatian, Vietnamese)
    '\u0131': 'i',                  # ı dotless i (Turkish); its capital is plain I
    '\u02bb': "'",                  # ʻ okina (Hawaiian, Samoan): the apostrophe users type
    '\u02bc': "'",                  # ʼ modifier apostrophe
    # Click letters of Khoekhoe names: English text writes the names without
    # them ("Karas Region"), which is also what a user types to find them.
    '\u01c0': '', '\u01c1': '', '\u01c2': '', '\u01c3': '',
}


def in_windows1252(text):
    try:
        text.encode('cp1252')
        return True
    except UnicodeEncodeError:
        return False


def _is_latin_letter(ch):
    return unicodedata.category(ch).startswith('L') and (
        in_windows1252(ch) or unicodedata.name(ch, '').startswith('LATIN '))


def _is_other_script_letter(ch):
    # Modifier letters (the okina) belong to no script's words.
    return (unicodedata.category(ch) in ('Lu', 'Ll', 'Lt', 'Lo') and not _is_latin_letter(ch)
            and ch not in TRANSLITERATION)


def _drop_other_script(text):
    """A name given in Latin letters and again in another script ("Guemar
    Airport - <the same in Arabic>") keeps its Latin form: the other script's
    words, and the separators they leave behind, go. A text without any Latin
    letter is returned as it is."""
    kept, dropped, i = [], False, 0
    while i < len(text):
        if not _is_other_script_letter(text[i]):
            kept.append(text[i])
            i += 1
            continue
        # The run goes on over the script's letters, marks and the spaces
        # between its words.
        while i < len(text) and (_is_other_script_letter(text[i]) or text[i] == ' ' or
                                 unicodedata.category(text[i]).startswith('M')):
            i += 1
        dropped = True
    if not dropped:
        return text
    rest = ''.join(kept)
    if not any(_is_latin_letter(ch) for ch in rest):
        return text
    rest = re.sub(r'\(\s*\)|\[\s*\]', '', rest)
    rest = re.sub(r'\s+', ' ', rest)
    return rest.strip(' -\u2013\u2014/,;:')


def _transliterate_letter(ch):
    """The letter as the code page can hold it: its decomposition, keeping
    only the marks that still compose into a letter of the code page
    (Vietnamese ấ gives â, ő gives o), else the table; unchanged when neither
    knows it."""
    letters = ''
    for part in unicodedata.normalize('NFKD', ch):
        if unicodedata.combining(part):
            if letters:
                composed = unicodedata.normalize('NFC', letters[-1] + part)
                if len(composed) == 1 and in_windows1252(composed):
                    letters = letters[:-1] + composed
        else:
            letters += part
    if letters != ch and in_windows1252(letters):
        return letters
    return TRANSLITERATION.get(ch, ch)


class TextLog:
    """What windows1252_text changed, for the build's summary."""

    def __init__(self):
        self.fields = 0          # texts that changed
        self.letters = {}        # letter -> how often it was replaced
        self.other_script = 0    # texts that lost a spelling in another script

    def note(self, before, after, dropped_script):
        if before == after:
            return
        self.fields += 1
        if dropped_script:
            self.other_script += 1


def windows1252_text(text, log=None):
    """A cleaned text field (see clean) that Windows-1252 can hold: composed
    letters, a second spelling in another script dropped, the other letters
    outside the code page transliterated. What it cannot bring inside the code
    page stays, for check_windows1252 to refuse."""
    original = clean(text)
    text = unicodedata.normalize('NFC', original)
    if in_windows1252(text):
        if log:
            log.note(original, text, False)
        return text
    without = _drop_other_script(text)
    out = []
    for ch in without:
        if in_windows1252(ch):
            out.append(ch)
        elif unicodedata.combining(ch):
            continue   # a mark on a letter it does not compose with
        else:
            new = _transliterate_letter(ch)
            if log and new != ch:
                log.letters[ch] = log.letters.get(ch, 0) + 1
            out.append(new)
    result = re.sub(r'  +', ' ', ''.join(out)).strip()
    if log:
        log.note(original, result, without != text)
    return result


def check_windows1252(what, text):
    """Stops the build on a text the files could only show as '?'."""
    if not in_windows1252(text):
        bad = ''.join(sorted({ch for ch in text if not in_windows1252(ch)}))
        raise ValueError('%s: %r holds letters Windows-1252 cannot hold (%s); '
                         'add them to TRANSLITERATION' % (what, text, ' '.join(
                             'U+%04X' % ord(ch) for ch in bad)))


def fmt_coord(value):
    # "+ 0.0" folds a rounded -0.0 into 0.0 so no "-0.000000" shows up.
    return '%.6f' % (round(value, 6) + 0.0)


def distance_m(lat1, lon1, lat2, lon2):
    p1, p2 = math.radians(lat1), math.radians(lat2)
    dp = p2 - p1
    dl = math.radians(lon2 - lon1)
    h = math.sin(dp / 2) ** 2 + math.cos(p1) * math.cos(p2) * math.sin(dl / 2) ** 2
    return 2 * EARTH_RADIUS_M * math.asin(math.sqrt(min(1.0, h)))


def bearing_deg(lat1, lon1, lat2, lon2):
    """Initial true course from point 1 to point 2, 0 <= x < 360."""
    p1, p2 = math.radians(lat1), math.radians(lat2)
    dl = math.radians(lon2 - lon1)
    y = math.sin(dl) * math.cos(p2)
    x = math.cos(p1) * math.sin(p2) - math.sin(p1) * math.cos(p2) * math.cos(dl)
    return math.degrees(math.atan2(y, x)) % 360.0


def whole_degrees(value):
    return int(math.floor(value + 0.5)) % 360


def mhz_to_khz(text):
    try:
        value = float(str(text).strip())
    except (TypeError, ValueError):
        return None
    if not math.isfinite(value) or value <= 0:
        return None
    return int(round(value * 1000))


_SIDE_SWAP = {'L': 'R', 'R': 'L', 'C': 'C', 'T': 'T', 'W': 'W', '': ''}


def reciprocal_designator(des):
    """Opposite end of a numbered runway (09L -> 27R); '' when not numbered."""
    m = re.fullmatch(r'(\d{1,2})([LRCTW]?)', des)
    if not m:
        return ''
    number = int(m.group(1))
    if not 1 <= number <= 36:
        return ''
    opposite = (number + 18 - 1) % 36 + 1
    return '%02d%s' % (opposite, _SIDE_SWAP[m.group(2)])


# --------------------------------------------------------------- apt.dat

class AptAirport:
    __slots__ = ('ident', 'pos', 'runways', 'freqs', 'park1300', 'park15', 'taxiways')

    def __init__(self, ident):
        self.ident = ident
        self.pos = None          # first runway/helipad/parking point, for the join check
        self.runways = []        # (des1, des2, length_ft, surface, heading)
        self.freqs = []          # (kind, khz)
        self.park1300 = []       # (name, kind, classes)
        self.park15 = []         # name
        self.taxiways = set()


def apt_surface(code_text):
    try:
        code = int(float(code_text))
    except ValueError:
        return SURF_UNKNOWN
    if code in APT_SURFACE:
        return APT_SURFACE[code]
    # Newer files spell out asphalt (20-38) and concrete (50-57) shades.
    if 20 <= code <= 38:
        return SURF_ASPHALT
    if 50 <= code <= 57:
        return SURF_CONCRETE
    return SURF_UNKNOWN


def runway_from_ends(des1, lat1, lon1, des2, lat2, lon2, surface):
    length = int(round(distance_m(lat1, lon1, lat2, lon2) * FEET_PER_METRE))
    heading = whole_degrees(bearing_deg(lat1, lon1, lat2, lon2))
    return (des1, des2, length, surface, heading)


def frequency_kind(row, name):
    """Service of an apt.dat frequency row, refined by its name where the
    row type alone is too coarse (weather stations, CTAF, centres)."""
    upper = ' ' + re.sub(r'[^A-Z0-9]+', ' ', name.upper()) + ' '
    words = set(upper.split())
    if row == 50:
        if 'AWOS' in upper:
            return F_AWOS
        if words & {'ASOS', 'AWIS', 'AMOS', 'AWS', 'WX'}:
            return F_ASOS
    if row == 51:
        if 'CTAF' in words:
            return F_CTAF
        if words & {'MULTICOM', 'MULT'}:
            return F_MULTICOM
        if 'UNICOM' in words or 'UNIC' in words:
            return F_UNICOM
    if 'FSS' in words:
        return F_FSS
    if words & {'CENTER', 'CENTRE', 'CNTR'}:
        return F_CENTER
    if 'RADIO' in words:
        return F_FSS
    return APT_FREQ_ROW[row]


_APT_ROWS = frozenset(b'1 16 17 100 101 102 15 50 51 52 53 54 55 56 1050 1051 1052 1053 1054 '
                      b'1055 1056 1300 1202'.split())
_APT_PREFIXES = (b'1', b'5')


def parse_apt(path, log=None):
    airports = {}
    cur = None
    with gzip.open(path, 'rb') as f:
        for raw in f:
            # Fast reject of the bulk: pavement outlines, lights, signs.
            if not raw.startswith(_APT_PREFIXES):
                continue
            parts = raw.split()
            code = parts[0]
            if code not in _APT_ROWS:
                continue
            if code in (b'1', b'16', b'17'):
                if len(parts) < 5:
                    cur = None
                    continue
                ident = decode_line(parts[4])
                cur = airports.get(ident)
                if cur is None:
                    cur = airports[ident] = AptAirport(ident)
                continue
            if cur is None:
                continue
            try:
                if code == b'100':
                    d1, la1, lo1 = parts[8].decode(), float(parts[9]), float(parts[10])
                    d2, la2, lo2 = parts[17].decode(), float(parts[18]), float(parts[19])
                    cur.runways.append(runway_from_ends(d1, la1, lo1, d2, la2, lo2,
                                                        apt_surface(parts[2])))
                    if cur.pos is None:
                        cur.pos = (la1, lo1)
                elif code == b'101':
                    d1, la1, lo1 = parts[3].decode(), float(parts[4]), float(parts[5])
                    d2, la2, lo2 = parts[6].decode(), float(parts[7]), float(parts[8])
                    cur.runways.append(runway_from_ends(d1, la1, lo1, d2, la2, lo2, SURF_WATER))
                    if cur.pos is None:
                        cur.pos = (la1, lo1)
                elif code == b'102':
                    lat, lon = float(parts[2]), float(parts[3])
                    length = int(round(float(parts[5]) * FEET_PER_METRE))
                    cur.runways.append((parts[1].decode(), '', length,
                                        apt_surface(parts[7]), whole_degrees(float(parts[4]))))
                    if cur.pos is None:
                        cur.pos = (lat, lon)
                elif code in (b'50', b'51', b'52', b'53', b'54', b'55', b'56'):
                    row = int(code)
                    khz = int(parts[1]) * 10
                    cur.freqs.append((frequency_kind(row, decode_line(b' '.join(parts[2:]))), khz))
                elif code in (b'1050', b'1051', b'1052', b'1053', b'1054', b'1055', b'1056'):
                    row = int(code) - 1000
                    khz = int(parts[1])
                    cur.freqs.append((frequency_kind(row, decode_line(b' '.join(parts[2:]))), khz))
                elif code == b'1300':
                    name = windows1252_text(decode_line(b' '.join(parts[6:])), log)
                    cur.park1300.append((name, parts[4].decode().lower(),
                                         set(parts[5].decode().lower().split('|'))))
                    if cur.pos is None:
                        cur.pos = (float(parts[1]), float(parts[2]))
                elif code == b'15':
                    cur.park15.append(windows1252_text(decode_line(b' '.join(parts[4:])), log))
                    if cur.pos is None:
                        cur.pos = (float(parts[1]), float(parts[2]))
                elif code == b'1202':
                    if len(parts) >= 6 and parts[4].lower().startswith(b'taxiway'):
                        name = windows1252_text(decode_line(b' '.join(parts[5:])), log)
                        # '*' and '.' are placeholders for an unnamed edge.
                        if name and len(name) <= MAX_TAXI_NAME and re.search(r'\w', name):
                            cur.taxiways.add(name)
            except (IndexError, ValueError):
                # A truncated or malformed row loses only itself.
                continue
    return airports


# --------------------------------------------------------------- nav.dat

def parse_nav(path, log=None):
    """ILS and localizer rows: (airport, runway, khz, heading, ident, lat, lon)."""
    out = []
    with gzip.open(path, 'rb') as f:
        for raw in f:
            if raw[:2] not in (b'4 ', b'5 ', b'4\t', b'5\t'):
                continue
            parts = raw.split()
            try:
                lat, lon = float(parts[1]), float(parts[2])
                khz = int(parts[4]) * 10
                heading = whole_degrees(float(parts[6]))
                ident = windows1252_text(decode_line(parts[7]), log)
                airport = decode_line(parts[8])
                runway = decode_line(parts[9])
            except (IndexError, ValueError):
                continue
            out.append((airport, runway, khz, heading, ident, lat, lon))
    return out


# ----------------------------------------------------------- OurAirports

def open_sqlite_xz(path, workdir):
    target = os.path.join(workdir, 'airports.sqlite')
    with lzma.open(path, 'rb') as src, open(target, 'wb') as dst:
        shutil.copyfileobj(src, dst, 1 << 20)
    return sqlite3.connect(target)


# OurAirports marks a record that repeats another airport in its name, in
# several spellings: "(Duplicate)", "(Duplicete)", "(??Duplicate??)",
# "(Duplicate}", "{Duplicate}". Any word that starts so is such a mark; real
# names such as "Duplin County" do not.
_DUPLICATE_MARK = re.compile(r'\bduplic\w*', re.IGNORECASE)
# A field its editors believe gone but have not typed closed:
# "MJD Airport (Closed?)".
_CLOSED_MARK = re.compile(r'[(\[{][^)\]}]*\bclosed\b', re.IGNORECASE)


def left_out_reason(kind, name):
    """Why an OurAirports record is not an airport of the dataset: 'heliport',
    'balloonport' or 'other_kind' by its type, 'closed' by its type,
    'duplicate' or 'closed_by_name' by a mark in its name; None to keep it."""
    if kind == 'closed':
        return 'closed'
    if kind not in AIRPORT_TYPES:
        return kind if kind in ('heliport', 'balloonport') else 'other_kind'
    if _DUPLICATE_MARK.search(name or ''):
        return 'duplicate'
    if _CLOSED_MARK.search(name or ''):
        return 'closed_by_name'
    return None


def load_ourairports(con, log=None):
    """(airports by ident, runways by airport id, frequencies by airport id,
    records left out by reason)."""
    airports = {}
    left_out = {}
    for row in con.execute(
            'SELECT id, icao, faa, local, name, type, latitude, longitude, elevation_ft,'
            ' country, country_code, state, city FROM airports ORDER BY id'):
        (rowid, ident, faa, local, name, kind, lat, lon, elev, country,
         cc, state, city) = row
        reason = left_out_reason(clean(kind), clean(name))
        ident = clean(ident)
        if reason is None and (not ident or len(ident) > MAX_IDENT):
            reason = 'identifier'
        if reason:
            left_out[reason] = left_out.get(reason, 0) + 1
            continue
        airports[ident] = {
            'id': rowid, 'ident': ident, 'faa': clean(faa), 'local': clean(local),
            'name': windows1252_text(name, log), 'lat': float(lat), 'lon': float(lon),
            'elev_ft': elev, 'country': clean(country), 'cc': clean(cc),
            'state': clean(state), 'city': windows1252_text(city, log),
        }

    runways = {}
    for rid, aid, length, surface in con.execute(
            'SELECT id, airport_id, length_ft, surface FROM runways ORDER BY id'):
        runways[rid] = [aid, length, surface, []]
    for rid, ident, heading, lat, lon in con.execute(
            'SELECT runway_id, ident, heading_degT, latitude_deg, longitude_deg'
            ' FROM runway_ends ORDER BY id'):
        if rid in runways:
            runways[rid][3].append((clean(ident), heading, lat, lon))
    oa_runways = {}
    for rid in sorted(runways):
        aid, length, surface, ends = runways[rid]
        # Without an end there is neither a designator nor a heading to show.
        if not ends or not ends[0][0]:
            continue
        des1, heading, lat1, lon1 = ends[0]
        des2 = ends[1][0] if len(ends) > 1 else reciprocal_designator(des1)
        if (not length or length <= 0) and len(ends) > 1 and None not in (lat1, lon1, ends[1][2], ends[1][3]):
            length = distance_m(lat1, lon1, ends[1][2], ends[1][3]) * FEET_PER_METRE
        surf = OA_SURFACE.get((surface or '').strip().lower(), SURF_UNKNOWN)
        oa_runways.setdefault(aid, []).append(
            (des1, des2, int(round(length or 0)), surf,
             whole_degrees(float(heading or 0.0))))

    oa_freqs = {}
    cols = ', '.join(c for c, _ in OA_FREQ_COLUMNS)
    for row in con.execute('SELECT airport_id, %s FROM frequencies' % cols):
        found = []
        for (_, kind), value in zip(OA_FREQ_COLUMNS, row[1:]):
            if value is None:
                continue
            for piece in re.split(r'[,;/ ]+', str(value)):
                khz = mhz_to_khz(piece)
                # Military UHF channels appear here divided by ten ('27.357'
                # for 273.570); only values inside the aeronautical VHF and
                # UHF bands are trusted.
                if khz and MIN_COM_KHZ <= khz <= MAX_COM_KHZ:
                    found.append((kind, khz))
        if found:
            oa_freqs[row[0]] = found
    return airports, oa_runways, oa_freqs, left_out


# ---------------------------------------------------------------- joining

def join_scenery(airports, apt):
    """Map OurAirports ident -> apt.dat ident.

    First by ident, when the scenery sits where the airport is; then, for
    fields the scenery lists under their local or FAA code (US fields
    often appear as '0A9' where the ident is 'K0A9'), by that code when it
    is unambiguous and the field is right there."""
    mapping = {}
    used = set()
    for ident, ap in airports.items():
        sc = apt.get(ident)
        if sc is None or sc.pos is None:
            continue
        if distance_m(ap['lat'], ap['lon'], *sc.pos) <= MAX_JOIN_KM * 1000:
            mapping[ident] = ident
            used.add(ident)

    by_code = {}
    for ident, ap in airports.items():
        if ident in mapping:
            continue
        for code in {ap['faa'], ap['local']}:
            if code and code != ident:
                by_code.setdefault(code, set()).add(ident)
    for code in sorted(by_code):
        if code in used:
            continue
        sc = apt.get(code)
        if sc is None or sc.pos is None:
            continue
        near = [i for i in by_code[code] if i not in mapping and
                distance_m(airports[i]['lat'], airports[i]['lon'], *sc.pos) <= MAX_ALT_JOIN_KM * 1000]
        if len(near) == 1:
            mapping[near[0]] = code
            used.add(code)
    return mapping


def join_ils(airports, mapping, ils_rows):
    by_scenery = {v: k for k, v in mapping.items()}
    by_code = {}
    for ident, ap in airports.items():
        for code in {ap['faa'], ap['local']}:
            if code and code != ident:
                by_code.setdefault(code, set()).add(ident)
    out = {}
    skipped = 0
    for airport, runway, khz, heading, ident, lat, lon in ils_rows:
        target = by_scenery.get(airport)
        if target is None and airport in airports:
            target = airport
        if target is None and len(by_code.get(airport, ())) == 1:
            target = next(iter(by_code[airport]))
        if target is None:
            skipped += 1
            continue
        ap = airports[target]
        if distance_m(ap['lat'], ap['lon'], lat, lon) > MAX_JOIN_KM * 1000:
            skipped += 1
            continue
        if not ident or len(ident) > MAX_ILS_IDENT:
            skipped += 1
            continue
        out.setdefault(target, set()).add((runway, khz, heading, ident))
    return out, skipped


# ---------------------------------------------------------------- parking

_SKIP_START = re.compile(r'\b(HOLD(ING)?\s*SHORT|RWY|RUNWAY|BACK\s*TAXI|HOLDING\s*POINT)')
_GATE_LETTER = re.compile(r'^(?:(?:TERMINAL|START)\s+)?(?:GATE\s*)?([A-Z])\s*-?\s*(\d+)')
_DOCK = re.compile(r'\b(DOCKS?|ANCHOR|MOORING|BUOY|PIER|SEAPLANE)\b')
_MIL = re.compile(r'\b(MIL|MILITARY|ANG|AFB|USAF|RAF|NAVY|NAVAL|ARMY|AIR\s*FORCE|FIGHTERS?)\b')
_CARGO = re.compile(r'\b(CARGO|FREIGHT)\b')
_RAMP_WORDS = re.compile(r'\b(RAMP|GA|TIE\s*DOWN|TIEDOWN|PARKING|APRON|HANGAR|HANGER|GRASS|FBO|'
                         r'GENERAL\s*AVIATION|TRANSIENT)')
_COMPASS = {'NORTH': 'N', 'SOUTH': 'S', 'EAST': 'E', 'WEST': 'W',
            'NORTHEAST': 'NE', 'NORTHWEST': 'NW', 'SOUTHEAST': 'SE', 'SOUTHWEST': 'SW',
            'NE': 'NE', 'NW': 'NW', 'SE': 'SE', 'SW': 'SW'}


def is_runway_start(label):
    """Hold-short and runway start points are not places to park."""
    return bool(_SKIP_START.search(label.upper().replace('_', ' ')))


def _direction(words):
    for i, w in enumerate(words):
        nxt = words[i + 1] if i + 1 < len(words) else ''
        if w in ('NORTH', 'SOUTH') and nxt in ('EAST', 'WEST'):
            return w[0] + nxt[0]
        if w in _COMPASS:
            return _COMPASS[w]
        # "N Ramp", "W Apron": a lone compass letter in front of a word.
        if w in ('N', 'S', 'E', 'W') and nxt and not nxt.isdigit():
            return w
    return None


def classify_parking(label, kind=None, classes=None):
    """(name code, number or None, type code) of one parking position.

    kind and classes come from a 1300 row ('gate', 'tie_down', 'hangar',
    'misc' and the aircraft it takes); rows of type 15 only have the label."""
    classes = classes or set()
    upper = label.upper().replace('_', ' ')
    upper = re.sub(r'\s+', ' ', upper).strip()
    words = re.findall(r'[A-Z]+|\d+', upper)
    digits = re.search(r'\d+', upper)
    number = int(digits.group()) if digits else 0
    if number > MAX_PARKING_NUMBER:
        number = None   # caller substitutes the serial

    dock = bool(_DOCK.search(upper))
    gate = not dock and (kind == 'gate' or 'GATE' in words)

    if dock:
        name_code = PN_DOCK
    elif gate:
        m = _GATE_LETTER.match(upper)
        if m:
            name_code = PN_GATE_A + (ord(m.group(1)) - ord('A'))
            number = int(m.group(2)) if int(m.group(2)) <= MAX_PARKING_NUMBER else None
        else:
            name_code = PN_GATE
    else:
        d = _direction(words)
        name_code = PN_DIRECTION[d] if d else PN_PARKING

    mil = bool(_MIL.search(upper)) or 'fighters' in classes
    cargo = bool(_CARGO.search(upper))
    heavy = 'heavy' in classes or 'all' in classes or bool(re.search(r'\b(HEAVY|LARGE)\b', upper))
    jets = 'jets' in classes or bool(re.search(r'\bMEDIUM\b', upper))
    small = bool(classes & {'turboprops', 'props'}) or bool(re.search(r'\bSMALL\b', upper))

    if dock:
        type_code = PT_DOCK_GA
    elif gate:
        if heavy:
            type_code = PT_GATE_HEAVY
        elif jets:
            type_code = PT_GATE_MEDIUM
        elif small:
            type_code = PT_GATE_SMALL
        else:
            type_code = PT_UNKNOWN
    elif mil:
        type_code = PT_RAMP_MIL_CARGO if cargo else PT_RAMP_MIL_COMBAT
    elif cargo:
        type_code = PT_RAMP_CARGO
    elif heavy:
        type_code = PT_RAMP_GA_LARGE
    elif jets:
        type_code = PT_RAMP_GA_MEDIUM
    elif small:
        type_code = PT_RAMP_GA_SMALL
    elif classes or kind in ('tie_down', 'hangar', 'misc') or _RAMP_WORDS.search(upper):
        type_code = PT_RAMP_GA
    else:
        type_code = PT_UNKNOWN
    return name_code, number, type_code


def parking_lines(sc):
    if sc.park1300:
        source = sc.park1300
    else:
        source = [(name, None, None) for name in sc.park15]
    kept = []
    for name, kind, classes in source:
        if not name or is_runway_start(name):
            continue
        kept.append((name, kind, classes))
        if len(kept) == MAX_PARKING:
            break
    records = set()
    for serial, (name, kind, classes) in enumerate(kept, 1):
        name_code, number, type_code = classify_parking(name, kind, classes)
        if number is None:
            number = min(serial, MAX_PARKING_NUMBER)
        records.add((name_code, number, type_code, name))
    return sorted(records)


# ---------------------------------------------------------------- writing

def write_text(path, text):
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)


def build(raw_dir, out_dir, quiet=False):
    def raw(name):
        return os.path.join(raw_dir, name)

    log = TextLog()
    with tempfile.TemporaryDirectory(prefix='make_dataset.') as work:
        con = open_sqlite_xz(raw('ourairports-airports.sqlite.xz'), work)
        try:
            airports, oa_runways, oa_freqs, left_out = load_ourairports(con, log)
        finally:
            con.close()

    with open(raw('ourairports-countries.json'), encoding='utf-8') as f:
        countries = {clean(c['code']): c for c in json.load(f)}
    with open(raw('ourairports-regions.json'), encoding='utf-8') as f:
        regions = {clean(r['code']): r for r in json.load(f)}

    apt = parse_apt(raw('flightgear-apt.dat.gz'), log)
    ils_rows = parse_nav(raw('flightgear-nav.dat.gz'), log)
    mapping = join_scenery(airports, apt)
    ils, ils_skipped = join_ils(airports, mapping, ils_rows)

    counts = dict(airports=0, runways=0, ils=0, frequencies=0, parking=0, taxiways=0,
                  scenery_joined=len(mapping), runways_from_ourairports=0,
                  airports_without_runways=0, airports_without_city=0)
    used_countries, used_regions = set(), set()
    lines = []
    for ident in sorted(airports):
        ap = airports[ident]
        # Without a municipality the airport has no city: a stand-in (the
        # region's name, "(unassigned)") would show as a city of that name in
        # the simulator's city list, the same item over and over.
        city = ap['city']
        if not city:
            counts['airports_without_city'] += 1
        elev_m = (ap['elev_ft'] or 0) * 0.3048
        lines.append('\t'.join(('A', ident, ap['name'], city, ap['state'], ap['cc'],
                                fmt_coord(ap['lat']), fmt_coord(ap['lon']),
                                '%.1f' % (round(elev_m, 1) + 0.0))))
        counts['airports'] += 1
        if ap['cc']:
            used_countries.add(ap['cc'])
        if ap['state']:
            used_regions.add(ap['state'])

        sc = apt.get(mapping.get(ident, '\0'))

        runways = sc.runways if sc and sc.runways else None
        if runways is None:
            runways = oa_runways.get(ap['id'], [])
            counts['runways_from_ourairports'] += len(runways)
        if not runways:
            counts['airports_without_runways'] += 1
        for des1, des2, length, surface, heading in runways:
            lines.append('R\t%s\t%s\t%d\t%d\t%d' % (clean(des1), clean(des2), length, surface, heading))
        counts['runways'] += len(runways)

        for runway, khz, heading, ils_ident in sorted(ils.get(ident, ())):
            lines.append('I\t%s\t%d\t%d\t%s' % (clean(runway), khz, heading, clean(ils_ident)))
            counts['ils'] += 1

        freqs = sc.freqs if sc and sc.freqs else oa_freqs.get(ap['id'], [])
        for kind, khz in sorted(set(freqs)):
            lines.append('F\t%d\t%d' % (kind, khz))
            counts['frequencies'] += 1

        if sc:
            for name_code, number, type_code, label in parking_lines(sc):
                lines.append('P\t%d\t%d\t%d\t%s' % (name_code, number, type_code, label))
                counts['parking'] += 1
            for name in sorted(sc.taxiways)[:MAX_TAXIWAYS]:
                lines.append('T\t' + name)
                counts['taxiways'] += 1

    missing_countries = sorted(c for c in used_countries if c not in countries)
    missing_regions = sorted(r for r in used_regions if r not in regions)
    country_lines = ['%s\t%s\t%s\n' % (code, windows1252_text(countries[code]['name'], log),
                                        clean(countries[code]['continent']))
                     for code in sorted(used_countries) if code in countries]
    # The region list predates some regional reforms (new Norwegian counties,
    # Moroccan regions, ...). Such a region is still listed so that every
    # code an airport uses resolves, with its code standing in for the name.
    region_lines = []
    for code in sorted(used_regions):
        if code in regions:
            region_lines.append('%s\t%s\t%s\n' % (code, windows1252_text(regions[code]['name'], log),
                                                   clean(regions[code]['iso_country'])))
        else:
            region_lines.append('%s\t%s\t%s\n' % (code, code, code.split('-', 1)[0]))

    # Nothing is written unless every text fits the simulator's code page.
    for name, file_lines in (('airports.txt.gz', lines), ('countries.txt', country_lines),
                             ('regions.txt', region_lines)):
        for number, line in enumerate(file_lines, 1):
            check_windows1252('%s line %d' % (name, number), line)

    os.makedirs(out_dir, exist_ok=True)
    data = ('\n'.join(lines) + '\n').encode('utf-8')
    with open(os.path.join(out_dir, 'airports.txt.gz'), 'wb') as f:
        f.write(gzip.compress(data, compresslevel=9, mtime=0))
    write_text(os.path.join(out_dir, 'countries.txt'), ''.join(country_lines))
    write_text(os.path.join(out_dir, 'regions.txt'), ''.join(region_lines))

    lic_dir = os.path.join(out_dir, 'LICENSES')
    os.makedirs(lic_dir, exist_ok=True)
    for name in ('ourairports-sqlite-LICENSE.txt', 'flightgear-COPYRIGHT.txt'):
        shutil.copyfile(raw(name), os.path.join(lic_dir, name))

    counts['countries'] = len(used_countries) - len(missing_countries)
    counts['regions'] = len(used_regions)
    counts['regions_unnamed'] = len(missing_regions)
    counts['ils_unmatched'] = ils_skipped
    counts['left_out'] = dict(sorted(left_out.items()))
    counts['texts_transliterated'] = log.fields
    counts['letters_transliterated'] = dict(sorted(log.letters.items()))
    counts['texts_without_other_script'] = log.other_script
    if not quiet:
        print('airports %(airports)d (%(airports_without_city)d without a city), runways '
              '%(runways)d (%(runways_from_ourairports)d from '
              'OurAirports, %(airports_without_runways)d airports without any), ILS %(ils)d '
              '(%(ils_unmatched)d not matched to a listed airport), frequencies %(frequencies)d, '
              'parking %(parking)d, taxiways %(taxiways)d; countries %(countries)d, regions '
              '%(regions)d (%(regions_unnamed)d without a name); scenery joined for '
              '%(scenery_joined)d airports' % counts)
        print('left out: %s' % ', '.join('%s %d' % kv for kv in counts['left_out'].items()))
        print('texts brought into Windows-1252: %d (%d lost a spelling in another script); '
              'letters: %s' % (log.fields, log.other_script, ' '.join(
                  '%s %d' % kv for kv in sorted(log.letters.items(), key=lambda kv: (-kv[1], kv[0])))))
        if missing_countries:
            print('warning: country codes without a name: %s' % ' '.join(missing_countries),
                  file=sys.stderr)
    return counts


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--raw', default=DEFAULT_RAW, help='folder with the raw inputs (default: %(default)s)')
    parser.add_argument('--out', default=DEFAULT_OUT, help='output folder (default: %(default)s)')
    args = parser.parse_args(argv)
    build(args.raw, args.out)
    return 0


if __name__ == '__main__':
    sys.exit(main())
