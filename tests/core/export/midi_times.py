"""Prints the time in seconds, as mido reckons it, at each tick listed in a file.

Usage: midi_times.py FILE.mid TICKS.txt

The tempo track (the first) is read with mido; the time at a tick is the sum of
mido.tick2second over the spans between its tempo changes, so it is computed from the file's
bytes alone, independently of the program that wrote them. One line per tick, repr of the
seconds."""

import bisect
import sys

import mido

midi = mido.MidiFile(sys.argv[1])
with open(sys.argv[2]) as f:
    queries = [int(line) for line in f if line.strip()]

changes = []  # (tick, seconds at that tick, tempo from there on)
tick = 0
seconds = 0.0
tempo = 500000
for message in midi.tracks[0]:
    seconds += mido.tick2second(message.time, midi.ticks_per_beat, tempo)
    tick += message.time
    if message.type == "set_tempo":
        tempo = message.tempo
        changes.append((tick, seconds, tempo))

ticks = [change[0] for change in changes]
for query in queries:
    k = bisect.bisect_right(ticks, query)
    at, base, current = changes[k - 1] if k > 0 else (0, 0.0, 500000)
    print(repr(base + mido.tick2second(query - at, midi.ticks_per_beat, current)))
