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
1300  47.44221033 -122.30213657  45.40 misc props Łódź Ramp
1202 1 2 twoway taxiway B
1202 2 3 twoway taxiway A
1202 3 4 twoway taxiway *
1202 3 4 twoway taxiway LONGNAME9
1202 3 4 twoway taxiway Łı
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
        # Letters outside Windows-1252 next to ones it holds, and a second
        # spelling in another script.
        (7, 'EPZW', None, None, 'Żerniki Wyżne Łądź Airfield', 'small_airport',
         51.5, 19.5, 0, 'Poland', 'PL', 'PL-10', 'Łódź'),
        (8, 'DAUO', None, None, 'Guemar Airport - مطار قمار',
         'medium_airport', 33.5, 6.8, 0, 'Algeria', 'DZ', 'DZ-39', 'Guemar'),
        # Records the source marks as duplicates or closed, and one whose
        # name only looks like such a mark.
        (9, 'XDU1', None, None, '(Duplicete)East Kirkby Airfield', 'small_airport',
         53.1, 0.0, 0, 'United Kingdom', 'GB', 'GB-ENG', 'East Kirkby'),
        (10, 'XDU2', None, None, '(??Duplicate??)LEVS AIRPORT', 'small_airport',
         40.0, -3.0, 0, 'Spain', 'ES', 'ES-MD', ''),
        (11, 'XDU3', None, None, '{Duplicate}Cumaná Heliport', 'heliport',
         10.4, -64.2, 0, 'Venezuela', 'VE', 'VE-R', 'Cumaná'),
        (12, 'XCL1', None, None, 'MJD Airport (Closed?)', 'small_airport',
         25.5, -80.5, 0, 'United States', 'US', 'US-FL', 'Miami'),
        (13, 'XCL2', None, None, 'Old Strip', 'closed',
         25.6, -80.6, 0, 'United States', 'US', 'US-FL', 'Miami'),
        (14, 'KDPL', None, None, 'Duplin County Airport', 'small_airport',
         35.0, -77.98, 136, 'United States', 'US', 'US-NC', 'Kenansville'),
        (15, 'LTCH', None, None, 'Şanlıurfa Airport', 'small_airport',
         37.1, 38.8, 0, 'Turkey', 'TR', 'TR-63', ''),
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
                   {'code': 'NO', 'name': 'Norway', 'continent': 'EU'},
                   {'code': 'PL', 'name': 'Poland', 'continent': 'EU'},
                   {'code': 'DZ', 'name': 'Algeria', 'continent': 'AF'},
                   {'code': 'TR', 'name': 'Türkiye', 'continent': 'AS'}], f)
    with open(os.path.join(folder, 'ourairports-regions.json'), 'w', encoding='utf-8') as f:
        json.dump([{'code': 'US-WA', 'name': 'Washington', 'iso_country': 'US'},
                   {'code': 'BR-SP', 'name': 'S\u00e3o Paulo', 'iso_country': 'BR'},
                   {'code': 'US-KS', 'name': 'Kansas', 'iso_country': 'US'},
                   {'code': 'US-NC', 'name': 'North Carolina', 'iso_country': 'US'},
                   {'code': 'PL-10', 'name': 'Łódzkie Voivodeship', 'iso_country': 'PL'},
                   {'code': 'DZ-39', 'name': 'El Oued', 'iso_country': 'DZ'},
                   {'code': 'TR-63', 'name': 'Şanlıurfa Province', 'iso_country': 'TR'}], f)
    # Mixed encodings as in the real file: Latin-1 lines, UTF-8 where Latin-1
    # cannot hold a name; CRLF line ends.
    with gzip.open(os.path.join(folder, 'flightgear-apt.dat.gz'), 'wb') as f:
        for line in APT.split('\n')[:-1]:
            try:
                raw = line.encode('latin-1')
            except UnicodeEncodeError:
                raw = line.encode('utf-8')
            f.write(raw + b'\r\n')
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
        # Left out: the heliport, the identifier too long, the records named
        # duplicates or closed and the closed field.
        self.assertEqual(list(self.blocks),
                         ['DAUO', 'EPZW', 'KDPL', 'KSEA', 'LTCH', 'SNEW', 'W55', 'XFAR'])
        self.assertTrue(self.text.endswith('\n'))
        self.assertNotIn('\r', self.text)

    def test_left_out_records_are_counted_by_reason(self):
        # A duplicate heliport counts as a heliport: no heliport is kept.
        self.assertEqual(self.counts['left_out'],
                         {'closed': 1, 'closed_by_name': 1, 'duplicate': 2, 'heliport': 2,
                          'identifier': 1})
        self.assertEqual(self.counts['airports'], len(self.blocks))

    def test_airport_line(self):
        self.assertEqual(self.blocks['KSEA'][0],
                         ['A', 'KSEA', 'Seattle\u2013Tacoma International', 'Seattle', 'US-WA',
                          'US', '47.447943', '-122.310276', '132.0'])
        # A tab in a name must not split the record.
        self.assertEqual(self.blocks['XFAR'][0][2], 'A field')
        self.assertEqual(len(self.blocks['XFAR'][0]), 9)

    def test_airport_without_municipality_has_no_city(self):
        # Neither the region's nor the country's name stands in: either would
        # make a city of that name in the simulator's city list.
        for ident in ('W55', 'SNEW', 'LTCH'):
            self.assertEqual(self.blocks[ident][0][3], '', ident)
        self.assertEqual(self.counts['airports_without_city'], 3)

    def test_texts_are_brought_into_windows1252(self):
        self.assertEqual(self.blocks['EPZW'][0][2:4], ['Zerniki Wyzne Ladz Airfield', 'L\u00f3dz'])
        self.assertEqual(self.blocks['DAUO'][0][2], 'Guemar Airport')
        self.assertEqual(self.blocks['LTCH'][0][2], 'Sanliurfa Airport')
        # Every line of every file, not only the fields looked at above.
        for line in self.text.split('\n'):
            line.encode('cp1252')
        for name in ('countries.txt', 'regions.txt'):
            with open(os.path.join(self.out, name), encoding='utf-8') as f:
                f.read().encode('cp1252')
        self.assertNotIn('?', self.text)
        # EPZW's name and city, DAUO's name, LTCH's name, a parking label, a
        # taxiway name and two region names.
        self.assertEqual(self.counts['texts_transliterated'], 8)
        self.assertEqual(self.counts['texts_without_other_script'], 1)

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
                         [['1', '0', '2', 'L\u00f3dz Ramp'], ['2', '3', '2', 'North Ramp 3'],
                          ['10', '7', '9', '7'], ['12', '12', '10', 'A12']])
        self.assertEqual(self.lines('W55', 'P'), [['11', '4', '11', 'Dock 4']])

    def test_taxiways(self):
        self.assertEqual(self.lines('KSEA', 'T'), [['A'], ['B'], ['Li']])

    def test_side_files(self):
        with open(os.path.join(self.out, 'regions.txt'), encoding='utf-8') as f:
            self.assertEqual(f.read(), 'BR-SP\tS\u00e3o Paulo\tBR\nDZ-39\tEl Oued\tDZ\n'
                                       'NO-99\tNO-99\tNO\nPL-10\tL\u00f3dzkie Voivodeship\tPL\n'
                                       'TR-63\tSanliurfa Province\tTR\n'
                                       'US-NC\tNorth Carolina\tUS\nUS-WA\tWashington\tUS\n')
        with open(os.path.join(self.out, 'countries.txt'), encoding='utf-8') as f:
            self.assertEqual(f.read(), 'BR\tBrazil\tSA\nDZ\tAlgeria\tAF\nNO\tNorway\tEU\n'
                                       'PL\tPoland\tEU\nTR\tT\u00fcrkiye\tAS\n'
                                       'US\tUnited States\tNA\n')

    def test_rebuild_is_byte_identical(self):
        again = os.path.join(self.tmp, 'again')
        md.build(self.raw, again, quiet=True)
        for name in ('airports.txt.gz', 'countries.txt', 'regions.txt'):
            with open(os.path.join(self.out, name), 'rb') as a, \
                    open(os.path.join(again, name), 'rb') as b:
                self.assertEqual(a.read(), b.read(), name)


class Windows1252TextTest(unittest.TestCase):
    CASES = [
        # (what, text, expected)
        ('letters the code page holds stay', 'Z\u00fcrich Stra\u00dfe \u00c9tampes \u017datec \u0152uf',
         'Z\u00fcrich Stra\u00dfe \u00c9tampes \u017datec \u0152uf'),
        ('punctuation the code page holds stays', 'Seattle\u2013Tacoma \u201cIntl\u201d',
         'Seattle\u2013Tacoma \u201cIntl\u201d'),
        ('dot above', '\u017berniki', 'Zerniki'),
        ('stroke, from the table', '\u0141\u00f3d\u017a', 'L\u00f3dz'),
        ('macron', '\u014cita \u0101', 'Oita a'),
        ('cedilla and dotless i', '\u015eanl\u0131urfa', 'Sanliurfa'),
        ('comma below', 'Bra\u0219ov \u021aara', 'Brasov Tara'),
        ('caron the code page lacks, beside one it holds', '\u010cesk\u00fd T\u0159eb\u00ed\u010d',
         'Cesk\u00fd Treb\u00edc'),
        ('double acute', 'Gy\u0151r', 'Gyor'),
        ('D with stroke', '\u0110akovo Tu\u0111man', 'Dakovo Tudman'),
        ('two marks: the one the code page holds stays', '\u0110\u0103k R\'L\u1ea5p', "Dak R'L\u00e2p"),
        ('okina', 'Manu\u02bba District', "Manu'a District"),
        ('click letter', '\u01c1Karas Region', 'Karas Region'),
        ('decomposed letters are composed first', 'Cafe\u0301', 'Caf\u00e9'),
        ('a compatibility ligature', '\ufb01eld', 'field'),
        ('second spelling in Arabic', 'Guemar Airport - \u0645\u0637\u0627\u0631 \u0642\u0645\u0627\u0631',
         'Guemar Airport'),
        ('second spelling in Cyrillic', 'airdrome Verkhnee Penzhino \u0412\u0435\u0440\u0445\u043d\u0435\u0435',
         'airdrome Verkhnee Penzhino'),
        ('second spelling in brackets', 'Foo (\u0424\u0443) Airport', 'Foo Airport'),
        ('tabs and blanks', '  tab\there ', 'tab here'),
        ('nothing', None, ''),
    ]

    def test_cases(self):
        for what, text, expected in self.CASES:
            with self.subTest(what):
                result = md.windows1252_text(text)
                self.assertEqual(result, expected)
                md.check_windows1252(what, result)

    def test_text_without_latin_letters_is_refused(self):
        # Nothing to keep and no table for the script: the build stops
        # rather than writing a name the files would show as '?'.
        text = md.windows1252_text('\u041c\u043e\u0441\u043a\u0432\u0430')
        with self.assertRaisesRegex(ValueError, r'regions.txt line 7: .*U\+041C'):
            md.check_windows1252('regions.txt line 7', text)

    def test_log_counts_texts_and_letters(self):
        log = md.TextLog()
        for text in ('\u0141\u00f3d\u017a', 'Z\u00fcrich', 'Guemar - \u0645\u0637\u0627\u0631', '\u0142'):
            md.windows1252_text(text, log)
        self.assertEqual(log.fields, 3)
        self.assertEqual(log.other_script, 1)
        self.assertEqual(log.letters, {'\u0141': 1, '\u017a': 1, '\u0142': 1})


class LeftOutReasonTest(unittest.TestCase):
    CASES = [
        # (type, name, reason); the duplicate marks are those the source uses.
        ('medium_airport', "(Duplicate)Wolf's Fang Runway", 'duplicate'),
        ('small_airport', '(Duplicete)East Kirkby Airfield', 'duplicate'),
        ('small_airport', '(??Duplicate??)LEVS AIRPORT', 'duplicate'),
        ('small_airport', '(Duplicate}Kadanwari Airport', 'duplicate'),
        ('seaplane_base', '[DUPLICATE] Lake Base', 'duplicate'),
        ('small_airport', 'Old Field (duplicate of XY12)', 'duplicate'),
        ('heliport', '{Duplicate}Cuman\u00e1 Heliport', 'heliport'),
        ('small_airport', 'MJD Airport (Closed?)', 'closed_by_name'),
        ('small_airport', 'Piquet Airport (CLOSED)', 'closed_by_name'),
        ('closed', 'Former Field', 'closed'),
        ('balloonport', 'Balloon Port', 'balloonport'),
        ('airship_base', 'Mooring Mast', 'other_kind'),
        # Names that only look like the marks.
        ('small_airport', 'Duplin County Airport', None),
        ('small_airport', 'Closed Creek Airstrip', None),
        ('large_airport', 'Seattle\u2013Tacoma International', None),
    ]

    def test_cases(self):
        for kind, name, reason in self.CASES:
            with self.subTest(name):
                self.assertEqual(md.left_out_reason(kind, name), reason)


class RefusedBuildTest(unittest.TestCase):
    def test_name_without_latin_letters_stops_the_build_before_writing(self):
        tmp = tempfile.mkdtemp(prefix='test_make_dataset.')
        try:
            raw = os.path.join(tmp, 'raw')
            os.makedirs(raw)
            make_raw(raw)
            con = sqlite3.connect(os.path.join(raw, 'a.sqlite'))
            con.execute("UPDATE airports SET name = ? WHERE icao = 'SNEW'",
                        ('\u0410\u044d\u0440\u043e\u0434\u0440\u043e\u043c',))
            con.commit()
            con.close()
            with open(os.path.join(raw, 'a.sqlite'), 'rb') as src, \
                    lzma.open(os.path.join(raw, 'ourairports-airports.sqlite.xz'), 'wb') as dst:
                shutil.copyfileobj(src, dst)
            out = os.path.join(tmp, 'out')
            with self.assertRaisesRegex(ValueError, r'airports.txt.gz line \d+: .*SNEW'):
                md.build(raw, out, quiet=True)
            self.assertFalse(os.path.exists(os.path.join(out, 'airports.txt.gz')))
        finally:
            shutil.rmtree(tmp)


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
