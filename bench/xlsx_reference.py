"""Outside reference for the workbook benchmark: python3-xlsxwriter in constant-memory mode
writes the same 200,000 x 12 cells (header, texts with accents, numbers, dates, NULLs) as
export_bench's Xlsx. Run: /usr/bin/python3 bench/xlsx_reference.py OUT.xlsx (prints seconds)."""
import datetime
import sys
import time

import xlsxwriter

ROWS = 200000
CITIES = ["Győr", "Pécs", "Szeged", "Kőszeg"]
start = time.perf_counter()
wb = xlsxwriter.Workbook(sys.argv[1], {"constant_memory": True})
ws = wb.add_worksheet("Export")
text = wb.add_format({"num_format": "@"})
date = wb.add_format({"num_format": "yyyy.mm.dd hh:mm:ss"})
names = ["KOD", "NEV", "VAROS", "MEGJ", "CSOP", "MENNY", "RAKTAR", "AR", "ERTEK", "SULY",
         "KELT", "HATARIDO"]
for c, n in enumerate(names):
    ws.write_string(0, c, n, text)
base1 = datetime.datetime(2020, 1, 1)
base2 = datetime.datetime(2021, 6, 1)
for i in range(ROWS):
    r = i + 1
    ws.write_string(r, 0, "K%06d" % i, text)
    ws.write_string(r, 1, "Árvíztűrő tükörfúrógép %d" % i, text)
    ws.write_string(r, 2, CITIES[i % 4], text)
    if i % 5:
        ws.write_string(r, 3, "Megjegyzés a(z) %d. sorhoz" % (i % 977), text)
    ws.write_number(r, 4, i % 10)
    if i % 7:
        ws.write_number(r, 5, (i * 7) % 1000)
    ws.write_number(r, 6, i % 3)
    ws.write_number(r, 7, (i * 37) % 1000 + 0.25)
    if i % 11:
        ws.write_number(r, 8, (i % 5000) / 4.0)
    ws.write_number(r, 9, i / 1000.0)
    ws.write_datetime(r, 10, base1 + datetime.timedelta(days=i % 1500), date)
    if i % 4:
        ws.write_datetime(r, 11, base2 + datetime.timedelta(days=i % 900, hours=i % 24,
                                                             minutes=i % 60), date)
wb.close()
print("%.3f" % (time.perf_counter() - start))
