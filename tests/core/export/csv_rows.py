"""Reads a CSV file with Python's csv module and prints its rows as a JSON list of lists.

Usage: csv_rows.py FILE comma|semicolon|tab

A second reader for the exported CSV files, independent of the program's own: a byte-order
mark is dropped, quoted fields may hold separators, doubled quotes and line breaks, and a
malformed field fails the run (strict mode)."""

import csv
import json
import sys

SEPARATORS = {"comma": ",", "semicolon": ";", "tab": "\t"}

with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
    rows = list(csv.reader(f, delimiter=SEPARATORS[sys.argv[2]], strict=True))
json.dump(rows, sys.stdout, ensure_ascii=True)
