#!/usr/bin/env python3
"""Writes a small DOS suite installation for the dictionary loader's tests:
the system file beside Tabula, the main file with two business years, two
companies, the logical-name files of the tables and indexes Tabula opens, the
system's field files and the Omnix table dictionary, and a second, smaller
system without a main file.

The INI files are written in code page 852 with CR LF line ends, as the DOS
suite keeps them; their text below is readable UTF-8. The values of the keys
that the Windows programs added ("Name", "LstName" ...) are read as they stand,
so they keep to ASCII here. File and folder names
are upper case, as DOS writes them (the disk holds them in UTF-8). The tables
are dBASE III files as the DOS suite's Clipper programs write them (texts in
code page 852), and their indexes Clipper NTX files of one page each, with
the keys in the order the DOS programs keep them.

Run from the repository root: tools/gen-dos-fixture.py
The installation is drive C: of the tests (VX_DRIVE_C), in
testing/fixtures/dos.
"""
import datetime
import os
import shutil
import struct

ROOT = os.path.join('testing', 'fixtures', 'dos')

INI = {
    # Tabula's system file. Paths are DOS paths: absolute ones through the
    # drive, relative ones from the file's own folder.
    'TABULA/BER.INI': r'''
Object=BER
Name=Bérszámfejtés
[System]
Rendszer neve=Bér és nyomtatványok
Main=C:\BER\FOMENU.INI;főmenü
Log_File=C:\BER\LOGIKAI.INI;C:\BER\DATA
Mezoins=C:\BER\MEZOK.INI
Object=NYOMT
[BER rendszer]
cegek=Alfa Kft.;C:\BER\CEGEK\ALFA.INI
cegek=Kék Bt.;C:\BER\CEGEK\kék.ini
''',
    # The main file: a section without "Rendszer" is no year.
    'BER/FOMENU.INI': r'''
Omnix=OMNIX
[Beállítás]
Nyelv=magyar
[2022]
Folyó év=2022
Rendszer=Nyomtatványok;2022\NYOMT.INI;NYOMT
[2023]
Folyó év=2023
Rendszer=Nyomtatványok;2023\NYOMT.INI;NYOMT
[2024]
Folyó év=2024
Rendszer=Bérszámfejtés;..\TABULA\BER.INI;BER
Rendszer=Nyomtatványok;2024\NYOMT.INI;NYOMT
''',
    # The year's system files, reached through "Object=NYOMT". The 2024 one
    # names the system file again: every file is read once.
    'BER/2022/NYOMT.INI': r'''
[System]
Log_File=NYOMT.LOG
''',
    'BER/2023/NYOMT.INI': r'''
[System]
Log_File=NYOMT.LOG
''',
    'BER/2024/NYOMT.INI': r'''
[System]
Log_File=NYOMT.LOG
Mezoins=NYMEZOK.INI
Object=C:\TABULA\BER.INI
''',
    # Logical names: "NAME path" before the first section, "NAME=path" in a
    # section, relative to the data folder of the "Log_File" line.
    # 2022 lacks TulDatF, which the table dictionary needs: that year cannot
    # be loaded.
    'BER/2022/NYOMT.LOG': r'''
TulDat TULDAT
''',
    'BER/2023/NYOMT.LOG': r'''
TulDat TULDAT
TulDatF TULDATF
''',
    'BER/2024/NYOMT.LOG': r'''
TulDat TULDAT.DBF
TulDatF TULDATF
TulDatL TULDATL
TulDatX TULDATX
TulDatFX TULDATFX.NTX
TulDatL1 TULDATL1
''',
    'BER/LOGIKAI.INI': r'''
NyVany nyvany.dbf
bIdoszak BIDOSZAK
TulDef tuldef
Arlista ÁRLISTA
[TulDef]
TulDef=ROSSZ
TulDefI1=TULDEFI1
[Egyeb]
Masik=MASIK
''',
    # The system's own fields, one section each.
    'BER/MEZOK.INI': r'''
[TSZAM]
Field=Tszam
Neve="Törzsszám"
Picture="99999"
Hossz=5
Inic=0
Numerikus=Igen
[NEV]
Field=Nev
Neve="Név"
Lst Nev="Dolgozó neve"
Hossz=30
Flag=.F.
[KOD]
Name=Kod
LstName=Kod lista
''',
    'BER/2024/NYMEZOK.INI': r'''
[TSZAM]
Field=Tszam2
Neve="Ezt nem olvassa"
[EAZON]
Field=Eazon
Neve="Mezőazonosító"
Hossz=10
''',
    # The companies; each company file is a system file too.
    'BER/CEGEK/ALFA.INI': r'''
[Cég rendszer]
Település=Győr
Utca=Fő utca
Házszám=12.
Irányító szám=9021
Telefon szám=96/123-456
Fax szám=96/123-457
KSH szám=12345678
Adószám=12345678-2-08
[System]
Log_File=ALFA.LOG;ALFA
''',
    'BER/CEGEK/ALFA.LOG': r'''
Szemely SZEMELY
''',
    'BER/CEGEK/KÉK.INI': r'''
[Cég rendszer]
Település=Pécs
Utca=Kossuth tér
Házszám=3.
[System]
Log_File=KEK.LOG;KEK
''',
    'BER/CEGEK/KEK.LOG': r'''
Szemely SZEMELY
''',
    # The table dictionary of the module BER.
    'BER/OMNIX/SYSTEMS/BER.INI': r'''
Files=SZEMELY
Files=TULDAT
''',
    'BER/OMNIX/SZEMELY/SZEMELY.INI': r'''
Alias=Szemely
Name=Szemelyek
Filter=TSZAM>0
Index=TSZAM
Index=UPPER(NEV)
Reporting=Nem
''',
    'BER/OMNIX/SZEMELY/TSZAM.INI': r'''
[TSZAM]
Field=Tszam
Neve="Törzsszám"
Picture=99999
Hossz=5
Lst Nev="Tsz."
Numerikus=Igen
''',
    'BER/OMNIX/SZEMELY/NEV.INI': r'''
[NEV]
Field=Nev
Name=Dolgozo
Visible=.F.
Join Table=TULDAT
Enable Summa=.F.
''',
    'BER/OMNIX/TULDAT/TULDAT.INI': r'''
Alias=TulDat
Name=Tuldat
Change=EAZON
Union=ELOZO
[union ELOZO]
Alias=TulDatF
Change=TULD_SORSZ
''',
    'BER/OMNIX/TULDAT/EAZON.INI': r'''
[EAZON]
Field=Eazon
Neve="Mező"
Hossz=8
Join Table=TULDEF
Join Key=EAZON
Filter Strings type=(&"L"+"ista"&)
Filter strings=A
Filter strings=B
''',
    # A system without a main file: one year, one company named in its
    # system file, its Omnix folder beside it.
    'KIS/KIS.INI': r'''
Object=KIS
Name=Kis rendszer
[System]
Folyó év=2024
Ceg nev1=Egyedül Kft.
Log_File=KIS.LOG
[Cég rendszer]
Település=Eger
''',
    'KIS/KIS.LOG': r'''
Tabla TABLA
''',
    'KIS/OMNIX/SYSTEMS/KIS.INI': r'''
Files=TABLA
''',
    'KIS/OMNIX/TABLA/TABLA.INI': r'''
Alias=Tabla
''',
}

# The tables the logical names stand for: fields (name, type, length,
# decimals) and rows (a leading '*' on the first value marks a deleted
# record). Values are texts as the record holds them (dates YYYYMMDD,
# logicals T or F), readable here.
TULDAT = [('TSZAM', 'N', 5, 0), ('EAZON', 'C', 8, 0), ('ERTEK', 'C', 30, 0)]
TULDATF = [('TSZAM', 'N', 5, 0), ('EAZON', 'C', 8, 0), ('TULD_SORSZ', 'N', 3, 0), ('ERTEK', 'C', 30, 0)]
SZEMELY = [('TSZAM', 'N', 5, 0), ('NEV', 'C', 30, 0), ('SZULDAT', 'D', 8, 0), ('AKTIV', 'L', 1, 0)]
TABLES = {
    'BER/DATA/TULDEF.DBF': ([('EAZON', 'C', 8, 0), ('MEGNEV', 'C', 40, 0)], [
        ('A01', 'Alapbér'), ('A02', 'Pótlék'), ('B01', 'Levonás'), ('C01', 'Megjegyzés')]),
    'BER/DATA/NYVANY.DBF': ([('NY_KOD', 'C', 4, 0), ('NY_NEV', 'C', 40, 0)], [('08M', 'Bérjegyzék')]),
    'BER/DATA/BIDOSZAK.DBF': ([('EV', 'N', 4, 0), ('HO', 'N', 2, 0)], [('2024', '3')]),
    'BER/DATA/ÁRLISTA.DBF': ([('CIKK', 'C', 10, 0), ('AR', 'N', 10, 2)], [('TOLL', '120.50')]),
    'BER/2024/TULDAT.DBF': (TULDAT, [
        ('1', 'A01', '350000'), ('1', 'A02', '25000'), ('2', 'A01', '410000'), ('2', 'B01', '12000'),
        ('*3', 'C01', 'törölt sor'), ('3', 'A01', '298000')]),
    'BER/2024/TULDATF.DBF': (TULDATF, [('1', 'A01', '1', '340000'), ('2', 'A01', '1', '400000')]),
    'BER/2024/TULDATL.DBF': ([('TSZAM', 'N', 5, 0), ('EAZON', 'C', 8, 0), ('LISTA', 'C', 20, 0)], []),
    'BER/2023/TULDAT.DBF': (TULDAT, []),
    'BER/2023/TULDATF.DBF': (TULDATF, []),
    'BER/2022/TULDAT.DBF': (TULDAT, []),
    'BER/CEGEK/ALFA/SZEMELY.DBF': (SZEMELY, [
        ('1', 'Kovács Éva', '19800517', 'T'), ('2', 'Nagy Ödön', '19751102', 'T'),
        ('3', 'Szűts Gábor', '19900130', 'F')]),
    'BER/CEGEK/KEK/SZEMELY.DBF': (SZEMELY, [('1', 'Kék Péter', '19850707', 'T')]),
    'KIS/TABLA.DBF': ([('KOD', 'C', 5, 0)], [('X1',)]),
}

# The indexes: table, key expression, and how a record's key is made.
INDEXES = {
    'BER/DATA/TULDEFI1.NTX': ('BER/DATA/TULDEF.DBF', 'EAZON', lambda r: r['EAZON']),
    'BER/2024/TULDATX.NTX': ('BER/2024/TULDAT.DBF', 'STR(TSZAM,5)+EAZON',
                             lambda r: r['TSZAM'] + r['EAZON']),
    'BER/2024/TULDATFX.NTX': ('BER/2024/TULDATF.DBF', 'EAZON', lambda r: r['EAZON']),
    'BER/2024/TULDATL1.NTX': ('BER/2024/TULDATL.DBF', 'EAZON', lambda r: r['EAZON']),
}

STAMP = datetime.date(2024, 3, 1)


def slots(fields, row):
    """The record's field slots, as the file holds them (bytes, code page 852)."""
    out = {}
    for (name, kind, length, _), value in zip(fields, row):
        text = value.encode('cp852')
        out[name] = text.rjust(length) if kind == 'N' else text.ljust(length)
        assert len(out[name]) == length, (name, value)
    return out


def write_dbf(path, fields, rows):
    """A dBASE III table: header, descriptors, records, end mark."""
    record_length = 1 + sum(f[2] for f in fields)
    header = struct.pack('<BBBBIHH20x', 0x03, STAMP.year - 1900, STAMP.month, STAMP.day, len(rows),
                         32 + 32 * len(fields) + 1, record_length)
    for name, kind, length, decimals in fields:
        header += struct.pack('<11sc4xBB14x', name.encode('ascii'), kind.encode('ascii'), length, decimals)
    header += b'\r'
    body = b''
    for row in rows:
        deleted = row[0].startswith('*')
        row = (row[0].lstrip('*'),) + tuple(row[1:])
        record = slots(fields, row)
        body += (b'*' if deleted else b' ') + b''.join(record[f[0]] for f in fields)
    with open(path, 'wb') as f:
        f.write(header + body + b'\x1a')


def write_ntx(path, expression, entries):
    """A Clipper NTX index of one page: the header, then the root leaf with the
    keys ascending (equal keys by record number)."""
    key_size = len(entries[0][0]) if entries else 8
    item = key_size + 8
    half = (1024 - 4 - item) // (item + 2) // 2
    most = 2 * half
    assert len(entries) <= most
    header = bytearray(1024)
    struct.pack_into('<HHIIHHHHH', header, 0, 6, 1, 1024, 0, item, key_size, 0, most, half)
    header[22:22 + len(expression)] = expression.encode('ascii')
    page = bytearray(1024)
    base = 2 * most + 4
    struct.pack_into('<H', page, 0, len(entries))
    for slot in range(most + 1):
        struct.pack_into('<H', page, 2 + 2 * slot, base + slot * item)
    for slot, (key, recno) in enumerate(sorted(entries)):
        struct.pack_into('<II', page, base + slot * item, 0, recno)
        page[base + slot * item + 8:base + (slot + 1) * item] = key
    with open(path, 'wb') as f:
        f.write(bytes(header) + bytes(page))


def main():
    # Its folders are written anew; the README beside them stays.
    for top in {name.split('/')[0] for name in [*INI, *TABLES, *INDEXES]}:
        shutil.rmtree(os.path.join(ROOT, top), ignore_errors=True)
    for name, text in INI.items():
        path = os.path.join(ROOT, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        lines = text.strip('\n').split('\n')
        with open(path, 'wb') as f:
            f.write(''.join(line + '\r\n' for line in lines).encode('cp852'))
    for name, (fields, rows) in TABLES.items():
        path = os.path.join(ROOT, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_dbf(path, fields, rows)
    for name, (table, expression, key) in INDEXES.items():
        fields, rows = TABLES[table]
        entries = []
        for recno, row in enumerate(rows, 1):
            row = (row[0].lstrip('*'),) + tuple(row[1:])
            entries.append((key(slots(fields, row)), recno))
        write_ntx(os.path.join(ROOT, name), expression, entries)


if __name__ == '__main__':
    main()
