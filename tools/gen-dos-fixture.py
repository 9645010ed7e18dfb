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
and indexes are empty placeholders: the tests only open them.

Run from the repository root: tools/gen-dos-fixture.py
The installation is drive C: of the tests (VX_DRIVE_C), in
lib/core/tests/fixtures/dos.
"""
import os
import shutil

ROOT = os.path.join('lib', 'core', 'tests', 'fixtures', 'dos')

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

# The tables and indexes the logical names stand for: empty placeholders.
DATA = [
    'BER/DATA/NYVANY.DBF', 'BER/DATA/BIDOSZAK.DBF', 'BER/DATA/TULDEF.DBF',
    'BER/DATA/TULDEFI1.NTX', 'BER/DATA/ÁRLISTA.DBF',
    'BER/2024/TULDAT.DBF', 'BER/2024/TULDATF.DBF', 'BER/2024/TULDATL.DBF',
    'BER/2024/TULDATX.NTX', 'BER/2024/TULDATFX.NTX', 'BER/2024/TULDATL1.NTX',
    'BER/2023/TULDAT.DBF', 'BER/2023/TULDATF.DBF', 'BER/2022/TULDAT.DBF',
    'BER/CEGEK/ALFA/SZEMELY.DBF', 'BER/CEGEK/KEK/SZEMELY.DBF',
    'KIS/TABLA.DBF',
]


def main():
    shutil.rmtree(ROOT, ignore_errors=True)
    for name, text in INI.items():
        path = os.path.join(ROOT, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        lines = text.strip('\n').split('\n')
        with open(path, 'wb') as f:
            f.write(''.join(line + '\r\n' for line in lines).encode('cp852'))
    for name in DATA:
        path = os.path.join(ROOT, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, 'wb').close()


if __name__ == '__main__':
    main()
