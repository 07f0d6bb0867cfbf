#!/usr/bin/env python3
"""Checks for tools/make_dataset.py on a small hand-made set of raw inputs.

Run: python3 tools/test_make_dataset.py
"""

import gzip
import json
import lzma
import os
import shutil
import sqlite3
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_dataset as md  # noqa: E402

APT = '''I
1000 Version - test

1     433 1 0 KSEA Seattle Tacoma Intl
100   46.02   2   1 0.00 1 3 0 16L  47.46379733 -122.30775222    0.00   46.02 3  2 1 1 34R  47.43117533 -122.30804122    0.00  121.92 3  8 1 0
102 H1   47.44000000 -122.30000000  90.40   20.00   20.00   1 0   0 0.00 0
50 11800 ATIS
51 12295 UNICOM
55 11920 APP/DEP
55 11920 APP/DEP
54 12345 SEATTLE RADIO
1300  47.44221033 -122.30213657  45.40 gate heavy|jets A12
1300  47.44221033 -122.30213657  45.40 gate jets 7
1300  47.44221033 -122.30213657  45.40 misc props Hold Short Rwy 16L
1300  47.44221033 -122.30213657  45.40 tie_down props North Ramp 3
1202 1 2 twoway taxiway B
1202 2 3 twoway taxiway A
1202 3 4 twoway taxiway *
1202 3 4 twoway taxiway LONGNAME9
1202 4 5 twoway runway 16L/34R

16      14 0 1 W55  [S] Seaplane harbour
101  152.40 -1 16   47.63584439 -122.33873778 34   47.62212949 -122.33873778
15   47.63 -122.33 0.0 Dock 4

1     100 1 0 XFAR Reused ident far away
100   30.00   1   0 0.00 1 3 0 09  10.00000000  10.00000000    0.00    0.00 3  2 1 1 27  10.00000000  10.01000000    0.00    0.00 3  8 1 0
50 12000 ATIS
99
'''

NAV = '''I
810 Version - test
4  47.42939200 -122.30805600    338 11030  18     180.343 ISNQ KSEA 16L ILS-cat-I
4  47.46507500 -122.30773900    428 11030  18     359.843 ISEA KSEA 34R ILS-cat-I
4  10.00000000  10.00000000    100 11100  18      90.000 IFAR XFAR 09  ILS-cat-I
99
'''


def make_raw(folder):
    con = sqlite3.connect(os.path.join(folder, 'a.sqlite'))
    con.executescript('''
        CREATE TABLE airports (id INTEGER PRIMARY KEY, icao TEXT, faa TEXT, local TEXT,
            name TEXT, type TEXT, latitude REAL, longitude REAL, elevation_ft INTEGER,
            country TEXT, country_code TEXT, state TEXT, city TEXT);
        CREATE TABLE runways (id INTEGER PRIMARY KEY, airport_id INTEGER, length_ft INTEGER,
            width_ft INTEGER, surface TEXT, lighted BOOLEAN);
        CREATE TABLE runway_ends (id INTEGER PRIMARY KEY, runway_id INTEGER, ident TEXT,
            heading_degT REAL, latitude_deg REAL, longitude_deg REAL);
        CREATE TABLE frequencies (airport_id INTEGER PRIMARY KEY, atis TEXT, tower TEXT,
            ground TEXT, clearance TEXT, unicom TEXT, approach TEXT, departure TEXT);
    ''')
    con.executemany('INSERT INTO airports VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)', [
        (1, 'KSEA', 'SEA', 'SEA', 'Seattle\u2013Tacoma International', 'large_airport',
         47.447943, -122.310276, 433, 'United States', 'US', 'US-WA', 'Seattle'),
        (2, 'W55', None, 'W55', 'Kenmore Air Harbor', 'seaplane_base',
         47.629, -122.339, 14, 'United States', 'US', 'US-WA', ''),
        # Same ident as a scenery entry on the other side of the world.
        (3, 'XFAR', None, None, 'A\tfield', 'small_airport',
         -20.0, -50.0, 0, 'Brazil', 'BR', 'BR-SP', 'S\u00e3o Paulo'),
        (4, 'KHEL', None, None, 'Some heliport', 'heliport',
         40.0, -100.0, 0, 'United States', 'US', 'US-KS', 'X'),
        (5, 'US-12345X', None, None, 'Too long ident', 'small_airport',
         40.0, -100.0, 0, 'United States', 'US', 'US-KS', 'X'),
        (6, 'SNEW', None, None, 'New region field', 'small_airport',
         -21.0, -51.0, 0, 'Norway', 'NO', 'NO-99', ''),
    ])
    con.executemany('INSERT INTO runways VALUES (?,?,?,?,?,?)', [
        (10, 3, 4000, 60, 'grass', 0), (11, 3, 2000, 60, 'gravel', 0)])
    # Runway 10 has one end only; runway 11 none at all.
    con.execute('INSERT INTO runway_ends VALUES (101, 10, ?, 93.6, -20.0, -50.0)', ('09L',))
    con.execute('INSERT INTO frequencies VALUES (3, ?, NULL, NULL, NULL, ?, NULL, NULL)',
                ('27.357', '122.8'))
    con.commit()
    con.close()
    with open(os.path.join(folder, 'a.sqlite'), 'rb') as src, \
            lzma.open(os.path.join(folder, 'ourairports-airports.sqlite.xz'), 'wb') as dst:
        shutil.copyfileobj(src, dst)
    with open(os.path.join(folder, 'ourairports-countries.json'), 'w', encoding='utf-8') as f:
        json.dump([{'code': 'US', 'name': 'United States', 'continent': 'NA'},
                   {'code': 'BR', 'name': 'Brazil', 'continent': 'SA'},
                   {'code': 'NO', 'name': 'Norway', 'continent': 'EU'}], f)
    with open(os.path.join(folder, 'ourairports-regions.json'), 'w', encoding='utf-8') as f:
        json.dump([{'code': 'US-WA', 'name': 'Washington', 'iso_country': 'US'},
                   {'code': 'BR-SP', 'name': 'S\u00e3o Paulo', 'iso_country': 'BR'},
                   {'code': 'US-KS', 'name': 'Kansas', 'iso_country': 'US'}], f)
    # Mixed encodings as in the real file: CRLF line ends.
    with gzip.open(os.path.join(folder, 'flightgear-apt.dat.gz'), 'wb') as f:
        f.write(APT.replace('\n', '\r\n').encode('latin-1'))
    with gzip.open(os.path.join(folder, 'flightgear-nav.dat.gz'), 'wb') as f:
        f.write(NAV.encode('ascii'))
    for name in ('ourairports-sqlite-LICENSE.txt', 'flightgear-COPYRIGHT.txt'):
        with open(os.path.join(folder, name), 'w') as f:
            f.write('licence\n')


class DatasetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix='test_make_dataset.')
        cls.raw = os.path.join(cls.tmp, 'raw')
        os.makedirs(cls.raw)
        make_raw(cls.raw)
        cls.out = os.path.join(cls.tmp, 'out')
        cls.counts = md.build(cls.raw, cls.out, quiet=True)
        with gzip.open(os.path.join(cls.out, 'airports.txt.gz'), 'rb') as f:
            cls.text = f.read().decode('utf-8')
        cls.blocks = {}
        for line in cls.text.split('\n')[:-1]:
            fields = line.split('\t')
            if fields[0] == 'A':
                current = cls.blocks.setdefault(fields[1], [fields])
            else:
                current.append(fields)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def lines(self, ident, kind):
        return [f[1:] for f in self.blocks[ident][1:] if f[0] == kind]

    def test_airport_selection_and_order(self):
        self.assertEqual(list(self.blocks), ['KSEA', 'SNEW', 'W55', 'XFAR'])
        self.assertTrue(self.text.endswith('\n'))
        self.assertNotIn('\r', self.text)

    def test_airport_line(self):
        self.assertEqual(self.blocks['KSEA'][0],
                         ['A', 'KSEA', 'Seattle\u2013Tacoma International', 'Seattle', 'US-WA',
                          'US', '47.447943', '-122.310276', '132.0'])
        # Empty municipality falls back to the region name; a tab in a name
        # must not split the record.
        self.assertEqual(self.blocks['W55'][0][3], 'Washington')
        self.assertEqual(self.blocks['XFAR'][0][2], 'A field')
        self.assertEqual(len(self.blocks['XFAR'][0]), 9)
        # A region the region list does not know: country name as city.
        self.assertEqual(self.blocks['SNEW'][0][3], 'Norway')

    def test_runways_from_scenery(self):
        self.assertEqual(self.lines('KSEA', 'R'),
                         [['16L', '34R', '11901', '2', '180'], ['H1', '', '66', '3', '90']])
        self.assertEqual(self.lines('W55', 'R'), [['16', '34', '5003', '10', '180']])

    def test_far_scenery_is_not_joined(self):
        # XFAR's scenery lies 8000 km away: OurAirports runways are used, the
        # one with no end at all is left out, and the lone end gets its
        # opposite number.
        self.assertEqual(self.lines('XFAR', 'R'), [['09L', '27R', '4000', '4', '94']])
        self.assertEqual(self.lines('XFAR', 'F'), [['3', '122800']])
        self.assertEqual(self.lines('XFAR', 'I'), [])

    def test_ils(self):
        self.assertEqual(self.lines('KSEA', 'I'),
                         [['16L', '110300', '180', 'ISNQ'], ['34R', '110300', '0', 'ISEA']])

    def test_frequencies(self):
        self.assertEqual(self.lines('KSEA', 'F'),
                         [['1', '118000'], ['3', '122950'], ['8', '119200'], ['11', '123450']])

    def test_parking(self):
        self.assertEqual(self.lines('KSEA', 'P'),
                         [['2', '3', '2', 'North Ramp 3'], ['10', '7', '9', '7'],
                          ['12', '12', '10', 'A12']])
        self.assertEqual(self.lines('W55', 'P'), [['11', '4', '11', 'Dock 4']])

    def test_taxiways(self):
        self.assertEqual(self.lines('KSEA', 'T'), [['A'], ['B']])

    def test_side_files(self):
        with open(os.path.join(self.out, 'regions.txt'), encoding='utf-8') as f:
            self.assertEqual(f.read(), 'BR-SP\tS\u00e3o Paulo\tBR\nNO-99\tNO-99\tNO\n'
                                       'US-WA\tWashington\tUS\n')
        with open(os.path.join(self.out, 'countries.txt'), encoding='utf-8') as f:
            self.assertEqual(f.read(), 'BR\tBrazil\tSA\nNO\tNorway\tEU\nUS\tUnited States\tNA\n')

    def test_rebuild_is_byte_identical(self):
        again = os.path.join(self.tmp, 'again')
        md.build(self.raw, again, quiet=True)
        for name in ('airports.txt.gz', 'countries.txt', 'regions.txt'):
            with open(os.path.join(self.out, name), 'rb') as a, \
                    open(os.path.join(again, name), 'rb') as b:
                self.assertEqual(a.read(), b.read(), name)


class HelperTest(unittest.TestCase):
    def test_reciprocal_designator(self):
        self.assertEqual(md.reciprocal_designator('09L'), '27R')
        self.assertEqual(md.reciprocal_designator('18'), '36')
        self.assertEqual(md.reciprocal_designator('36C'), '18C')
        self.assertEqual(md.reciprocal_designator('NW'), '')

    def test_frequency_kind_by_name(self):
        self.assertEqual(md.frequency_kind(50, 'AWOS-3'), md.F_AWOS)
        self.assertEqual(md.frequency_kind(50, 'ASOS'), md.F_ASOS)
        self.assertEqual(md.frequency_kind(51, 'CTAF/UNICOM'), md.F_CTAF)
        self.assertEqual(md.frequency_kind(51, 'BRISBANE CENTRE MULT'), md.F_MULTICOM)
        self.assertEqual(md.frequency_kind(55, 'ANCHORAGE CNTR'), md.F_CENTER)
        self.assertEqual(md.frequency_kind(50, 'MELBOURNE CNTR FSS'), md.F_FSS)

    def test_parking_numbers_out_of_range_use_serial(self):
        self.assertEqual(md.classify_parking('Gate B 9000'), (md.PN_GATE_A + 1, None, 0))

    def test_no_negative_zero(self):
        self.assertEqual(md.fmt_coord(-0.0000001), '0.000000')


if __name__ == '__main__':
    unittest.main()
