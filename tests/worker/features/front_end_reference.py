#!/usr/bin/env python3
"""NumPy reference of the analysis front end.

Reads the inputs and the results that front_end_reference_test.cpp wrote into a folder,
computes every result again from the inputs with NumPy and the standard library, and compares:
bit for bit where no FFT is involved, within a tight tolerance after an FFT (NumPy's pocketfft
may order its arithmetic differently). Prints one line per check; exits with 1 if any fails.

The transcendental functions of the exact checks come from Python's math module, which calls
the C library as the program does; NumPy's own may be vectorised differently.
"""

import bisect
import decimal
import io
import math
import os
import sys

import numpy as np

folder = sys.argv[1]
failures = []

RATE = 22050.0
FRAME = 1024
BINS = 513


def load(name, dtype):
    return np.fromfile(os.path.join(folder, name), dtype=dtype)


def report(name, ok, detail=""):
    print(("ok       " if ok else "MISMATCH ") + name + ((": " + detail) if detail else ""))
    if not ok:
        failures.append(name)


def same_bits(name, got, want):
    got = np.asarray(got)
    want = np.asarray(want, dtype=got.dtype)
    if got.shape != want.shape:
        report(name, False, "shape %s, expected %s" % (got.shape, want.shape))
        return
    unsigned = {2: np.uint16, 4: np.uint32, 8: np.uint64}[got.dtype.itemsize]
    differ = np.nonzero(got.view(unsigned) != want.view(unsigned))[0]
    if len(differ):
        i = differ[0]
        report(name, False, "%d of %d differ, first at %d: %r, expected %r" % (len(differ), got.size, i, got[i], want[i]))
    else:
        report(name, True, "%d values" % got.size)


def close(name, got, want, rtol, atol):
    got = np.asarray(got, dtype=np.float64)
    want = np.asarray(want, dtype=np.float64)
    if got.shape != want.shape:
        report(name, False, "shape %s, expected %s" % (got.shape, want.shape))
        return
    error = np.abs(got - want)
    allowed = atol + rtol * np.abs(want)
    bad = np.nonzero(error > allowed)[0]
    exact = int(np.count_nonzero(got == want))
    if len(bad):
        i = bad[0]
        report(name, False, "%d of %d beyond tolerance, first at %d: %r, expected %r" % (len(bad), got.size, i, got[i], want[i]))
    else:
        report(name, True, "%d values, %d exact, largest difference %.3g" % (got.size, exact, float(error.max()) if got.size else 0.0))


# ---------------------------------------------------------------------------------------------
# Sums and the down-mix: NumPy's own pairwise summation.

values = load("pairwise_values.f64", np.float64)
cases = load("pairwise_cases.i64", np.int64).reshape(-1, 2)
sums = load("pairwise_sums.f64", np.float64)
wrong = []
for (n, stride), got in zip(cases, sums):
    want = np.sum(values[: n * stride : stride]) if n else np.float64(0.0)
    # NumPy starts an empty sum at +0.0 where the reference arithmetic starts at -0.0.
    if (got != want) or (n and np.signbit(got) != np.signbit(want)):
        wrong.append("n=%d stride=%d: %r, expected %r" % (n, stride, got, want))
report("pairwise sums", not wrong, "; ".join(wrong) if wrong else "%d cases" % len(cases))

for channels in load("downmix_channels.i64", np.int64):
    samples = load("downmix_%d_in.f64" % channels, np.float64).reshape(-1, channels)
    same_bits("down-mix of %d channels" % channels, load("downmix_%d_out.f64" % channels, np.float64), samples.mean(axis=1))

signal = load("scale_in.f64", np.float64)
same_bits("float samples", load("floats.f32", np.float32), signal.astype(np.float32))
same_bits("16-bit range", load("sixteen.f32", np.float32),
          np.clip(np.round(signal * 32768.0), -32768.0, 32767.0).astype(np.float32))

# ---------------------------------------------------------------------------------------------
# Tables, padding, the level gain.

song = load("song.f32", np.float32)
n = len(song)
wide = song.astype(np.float64)

window = np.array([0.5 - math.cos((i * 6.283185307179586) * 0.0009765625) * 0.5 for i in range(FRAME)])
same_bits("Hann window", load("hann.f64", np.float64), window)

bins = np.array([k * 21.533203125 + 0.0 for k in range(BINS - 1)] + [11025.0])
same_bits("bin frequencies", load("bins.f64", np.float64), bins)

lower_log, upper_log = math.log(6.4), math.log(11.0)
max_mel = (upper_log * 27.0) / lower_log + 15.0
step = (max_mel - 0.45) / 129.0
mels = [i * step + 0.45 for i in range(130)]
mels[129] = max_mel
hz = [(m * 200.0) / 3.0 if m < 15.0 else math.exp(((m - 15.0) * lower_log) / 27.0) * 1000.0 for m in mels]
bank = np.zeros((BINS, 128))
for k in range(BINS):
    f = bins[k]
    for m in range(128):
        lower = -(hz[m] - f) / (hz[m + 1] - hz[m])
        upper = (hz[m + 2] - f) / (hz[m + 2] - hz[m + 1])
        w = upper if lower > upper else lower
        bank[k, m] = w if w > 0.0 else 0.0
same_bits("mel filterbank", load("filterbank.f64", np.float64), bank.reshape(-1))


def band_bins(low, high):
    inside = [k for k in range(BINS) if low <= bins[k] <= high]
    return inside[0], inside[-1]


reflected = np.pad(wide, 512, mode="reflect")
same_bits("reflect padding", load("reflect_pad.f64", np.float64), reflected)
lane_padded = np.concatenate([np.zeros(512), np.pad(wide, (0, 512), mode="reflect")])
same_bits("lane padding", load("lane_pad.f64", np.float64), lane_padded)

lane_frames = n // 256 + 1
energies = np.array([np.sum((lane_padded[256 * i : 256 * i + FRAME] * window) ** 2) for i in range(lane_frames)])
energies = energies / np.sum(window * window)
total = np.sum(energies)
gain = 0.19 / math.sqrt(np.sum(energies * energies) / total) if total > 0 else 0.0
same_bits("level gain", load("gain.f64", np.float64), np.array([gain]))
gain = float(load("gain.f64", np.float64)[0])

# ---------------------------------------------------------------------------------------------
# Spectra: NumPy's FFT, so compared within a tolerance from here on.


def magnitudes(padded, hop, frames):
    starts = np.arange(frames) * hop
    windowed = padded[starts[:, None] + np.arange(FRAME)[None, :]] * window
    spectrum = np.fft.rfft(windowed, axis=1)
    return np.hypot(spectrum.real, spectrum.imag) * 0.03125


mel_frames = n // 441 + 1
mel_magnitudes = magnitudes(reflected, 441, mel_frames)
mel = np.zeros((mel_frames, 128), dtype=np.float32)
for m in range(128):
    nonzero = np.nonzero(bank[:, m])[0]
    energy = np.zeros(mel_frames)
    for k in range(nonzero[0], nonzero[-1] + 1):
        energy = energy + mel_magnitudes[:, k] * bank[k, m]
    mel[:, m] = np.log1p(energy * 1000.0).astype(np.float32)
program_mel = load("mel.f32", np.float32)
close("mel spectrogram", program_mel, mel.reshape(-1), 4e-7, 1e-6)

quads = program_mel.reshape(-1, 32, 4).astype(np.float64)
mel_bands = (((((0.0 + quads[..., 0]) + quads[..., 1]) + quads[..., 2]) + quads[..., 3]) * 0.25).astype(np.float32)
same_bits("mel bands", load("mel_bands.f32", np.float32), mel_bands.reshape(-1))

onset_frames = n // 64 + 1
onset_magnitudes = magnitudes(reflected, 64, onset_frames)
full_lo, full_hi = band_bins(30.0, 11000.0)
low_lo, low_hi = band_bins(30.0, 200.0)
logs = np.log1p(onset_magnitudes[:, full_lo : full_hi + 1] * 100.0)
gained = np.log1p((gain * onset_magnitudes[:, full_lo : full_hi + 1]) * 100.0)
onset = np.zeros(onset_frames, dtype=np.float32)
onset_low = np.zeros(onset_frames, dtype=np.float32)
lane_flux = np.zeros(onset_frames)
for t in range(4, onset_frames):
    growth = np.maximum(logs[t] - logs[t - 4], 0.0)
    onset[t] = np.float32(np.sum(growth))
    onset_low[t] = np.float32(np.sum(growth[low_lo - full_lo : low_hi - full_lo + 1]))
    lane_flux[t] = np.sum(np.maximum(gained[t] - gained[t - 4], 0.0))
close("onset", load("onset.f32", np.float32), onset, 1e-6, 1e-6)
close("onset_low", load("onset_low.f32", np.float32), onset_low, 1e-6, 1e-6)
close("lane flux", load("lane_flux.f64", np.float64), lane_flux, 1e-9, 1e-9)

# Drum-hit lane envelopes: a harmonic/percussive split in 32-bit floats.
M = (gain * magnitudes(lane_padded, 256, lane_frames)).astype(np.float32)
last = (lane_frames - 1) // 4
coarse = M[0 : 4 * last + 1 : 4]
extended = np.concatenate([np.zeros((4, BINS), dtype=np.float32), coarse, np.repeat(coarse[-1:], 4, axis=0)])
harmonic_coarse = np.median(np.stack([extended[j : j + last + 1] for j in range(9)]), axis=0)
t = np.arange(lane_frames)
f = ((t % 4) * 0.25).astype(np.float32)[:, None]
H = f * harmonic_coarse[np.minimum(t // 4 + 1, last)] + (np.float32(1.0) - f) * harmonic_coarse[t // 4]
edged = np.pad(M, ((0, 0), (4, 4)), mode="edge")
D = np.median(np.stack([edged[:, j : j + BINS] for j in range(9)]), axis=0)
den = H * H + D * D
with np.errstate(divide="ignore", invalid="ignore"):
    mask = np.where(den > 0, (D * D) / den, np.float32(0.5)).astype(np.float32)
P = mask * M
R = M - P
assert M.dtype == H.dtype == D.dtype == P.dtype == R.dtype == np.float32


def band_flux(X, low, high):
    lo, hi = band_bins(low, high)
    v = np.log1p(X[:, lo : hi + 1].astype(np.float64) * 100.0)
    growth = np.maximum(v - np.vstack([np.zeros((1, hi - lo + 1)), v[:-1]]), 0.0)
    return np.array([np.sum(row) for row in growth])


envelopes = {
    "kickBand": band_flux(P, 30.0, 120.0),
    "snareBody": band_flux(P, 150.0, 250.0),
    "snareCrack": band_flux(P, 2000.0, 5000.0),
    "hihatBand": band_flux(P, 6000.0, 11025.0),
    "bassBand": band_flux(R, 30.0, 200.0),
    "fullBand": band_flux(M, 30.0, 11000.0),
    "midBand": band_flux(M, 200.0, 6000.0),
}
envelopes["snare"] = np.sqrt((envelopes["snareBody"] / 5.0) * (envelopes["snareCrack"] / 140.0))
for name, want in envelopes.items():
    close("lane envelope " + name, load("lane_%s.f64" % name, np.float64), want, 1e-5, 1e-9)

# ---------------------------------------------------------------------------------------------
# Drum-hit lanes from the program's own envelopes, so that this part is exact.

P3 = dict(min_gap=0.04, min_gap_low=0.1, ring_attack=0.5, ref_rank=15, ref_share=0.1, ref_floor=0.25,
          thr_abs=0.05, peak_window=2.0, thr_peak_kick=0.5, thr_peak_snare=0.5, thr_peak_hihat=0.25,
          thr_peak_bass=0.4, thr_peak_all=0.1, pre_avg=0.2, post_avg=0.1, thr_rel=1.5, snare_over_kick=0.9,
          snare_floor=0.1, thr_mix=0.03)
LANE_RATE = RATE / 256.0
FLUX_RATE = RATE / 64.0


def bin_count(low, high):
    lo, hi = band_bins(low, high)
    return float(hi - lo + 1)


def max3(e, i):
    return max(e[max(i - 1, 0)], e[i], e[min(i + 1, len(e) - 1)])


def half_width(rate, seconds):
    return max(math.ceil(rate * seconds - 1e-9) - 1, 1)


def local_maxima(e, w):
    flags = []
    for i, v in enumerate(e):
        flags.append(v > 0 and all(v > e[j] for j in range(max(0, i - w), i))
                     and all(v >= e[j] for j in range(i + 1, min(len(e), i + w + 1))))
    return flags


def reference_level(peak_values):
    if not peak_values:
        return 0.0
    ordered = sorted(peak_values, reverse=True)
    strong = sum(1 for v in ordered if P3["ref_floor"] * ordered[0] <= v)
    k = max(min(math.ceil(strong * P3["ref_share"] - 1e-9), P3["ref_rank"]), 1)
    return ordered[k - 1]


def envelope_reference(e, rate):
    if not e:
        return 0.0
    flags = local_maxima(e, half_width(rate, P3["min_gap"]))
    return reference_level([v for v, marked in zip(e, flags) if marked])


def moving_max(e, a):
    out = []
    for i in range(len(e)):
        v = max(e[max(0, i - a) : i + a + 1])
        if (i < a or i + a > len(e) - 1) and v < 0:
            v = 0.0
        out.append(v)
    return out


def pick_peaks(e, rate, thr):
    if not e:
        return []
    flags = local_maxima(e, half_width(rate, P3["min_gap"]))
    m = reference_level([v for v, marked in zip(e, flags) if marked])
    if m <= 0:
        return []
    pre, post, win = (round(rate * P3[key]) for key in ("pre_avg", "post_avg", "peak_window"))
    cumulative = [0.0]
    for v in e:
        cumulative.append(cumulative[-1] + v)
    maxima = moving_max(e, win)
    peaks = []
    for i, v in enumerate(e):
        if not flags[i]:
            continue
        lo = 0 if i <= pre else i - pre
        hi = min(i + post + 1, len(e))
        mean = (cumulative[hi] - cumulative[lo]) / (hi - lo)
        if v >= m * P3["thr_abs"] and v >= thr * maxima[i] and v >= mean * P3["thr_rel"]:
            peaks.append((i, 1.0 if v / m >= 1 else v / m))
    return peaks


def mix_gate(peaks, e, divisor, ref_all):
    return [p for p in peaks if max3(e, p[0]) / divisor >= P3["thr_mix"] * ref_all]


def suppress_rings(peaks, e, mid_band, gap, factor):
    mid = [max3(mid_band, f) for f, _ in peaks]
    order = sorted(range(len(peaks)), key=lambda p: (-e[peaks[p][0]], peaks[p][0]))
    kept = []
    for p in order:
        near = []
        at = bisect.bisect_left(kept, p)
        for q in kept[at - 1 : at] + kept[at : at + 1]:
            if abs(peaks[p][0] - peaks[q][0]) <= gap:
                near.append(mid[q])
        if not near or (math.isfinite(max(near) * factor) and mid[p] > 0 and mid[p] >= max(near) * factor):
            bisect.insort(kept, p)
    return [peaks[p] for p in kept]


def pick_lane(e, thr, low, high, factor, bands, ref_all):
    peaks = pick_peaks(e, LANE_RATE, thr)
    if peaks:
        peaks = suppress_rings(peaks, e, bands["midBand"], half_width(LANE_RATE, P3["min_gap_low"]), factor)
    return mix_gate(peaks, e, bin_count(low, high), ref_all)


def series(peaks, hop):
    return [round(f * hop / RATE, 6) for f, _ in peaks], [round(s, 4) for _, s in peaks]


def python_float(x):
    if x == 0:
        return "0.0"
    text = repr(x)
    if "e" in text:
        text = format(decimal.Decimal(text), "f")
        if "." not in text:
            text += ".0"
    return text


bands = {name: [float(v) for v in load("lane_%s.f64" % name, np.float64)] for name in envelopes}
flux = [float(v) for v in load("lane_flux.f64", np.float64)]
ref_all = envelope_reference(bands["fullBand"], LANE_RATE) / bin_count(30.0, 11000.0)

kick = pick_lane(bands["kickBand"], P3["thr_peak_kick"], 30.0, 120.0, P3["ring_attack"], bands, ref_all)
snare = mix_gate(pick_peaks(bands["snare"], LANE_RATE, P3["thr_peak_snare"]), bands["snare"], 1.0, ref_all)
if snare:
    crack_ref = envelope_reference(bands["snareCrack"], LANE_RATE)
    low_ref = envelope_reference(bands["kickBand"], LANE_RATE)
    kept = []
    for f, s in snare:
        crack, low = max3(bands["snareCrack"], f), max3(bands["kickBand"], f)
        stays = crack / bin_count(2000.0, 5000.0) >= (low * P3["snare_floor"]) / bin_count(30.0, 120.0)
        if crack_ref > 0 and low_ref > 0:
            stays = stays and crack / crack_ref >= (low * P3["snare_over_kick"]) / low_ref
        if stays:
            kept.append((f, s))
    snare = kept
hihat = mix_gate(pick_peaks(bands["hihatBand"], LANE_RATE, P3["thr_peak_hihat"]), bands["hihatBand"],
                 bin_count(6000.0, 11025.0), ref_all)
bass = pick_lane(bands["bassBand"], P3["thr_peak_bass"], 30.0, 200.0, math.inf, bands, ref_all)
everything = pick_peaks(flux, FLUX_RATE, P3["thr_peak_all"])

lanes = {"kick": series(kick, 256), "snare": series(snare, 256), "hihat": series(hihat, 256),
         "bass": series(bass, 256), "all": series(everything, 64)}
start = pick_peaks(bands["fullBand"], LANE_RATE, P3["thr_peak_all"])
if start and start[0][0] <= 1 and (not lanes["all"][0] or lanes["all"][0][0] >= P3["min_gap"]):
    lanes["all"][0].insert(0, round(start[0][0] * 256 / RATE, 6))
    lanes["all"][1].insert(0, round(start[0][1], 4))


def number_list(xs):
    return "[" + ",".join(python_float(x) for x in xs) + "]"


text = ('{"schema":"velmora.lanes","version":1,"paramsId":"lanes-3","sampleRate":22050,'
        '"hop":{"kick":256,"snare":256,"hihat":256,"bass":256,"all":64},"lanes":{'
        + ",".join('"%s":{"t":%s,"strength":%s}' % (name, number_list(t), number_list(s)) for name, (t, s) in lanes.items())
        + "}}")
with open(os.path.join(folder, "lanes.json"), encoding="ascii") as f:
    program_text = f.read()
if program_text == text:
    counts = ", ".join("%s %d" % (name, len(t)) for name, (t, _) in lanes.items())
    report("lanes.json", True, "hits: " + counts)
else:
    at = next((i for i, (a, b) in enumerate(zip(program_text, text)) if a != b), min(len(program_text), len(text)))
    report("lanes.json", False, "first difference at %d: %r, expected %r" % (at, program_text[at - 40 : at + 40], text[at - 40 : at + 40]))

# ---------------------------------------------------------------------------------------------
# float16 and the .npy files, against NumPy's own conversion and writer.

halves = load("half_in.f32", np.float32)
with np.errstate(over="ignore"):
    expected_halves = halves.astype(np.float16).view(np.uint16)
same_bits("float16", load("half_out.u16", np.uint16), expected_halves)

npy_values = load("npy_values.f32", np.float32)
for name, dtype, count, shape in [("npy_f16_1000", np.float16, 1000, (1000,)), ("npy_f16_3x32", np.float16, 96, (3, 32)),
                                  ("npy_f16_0", np.float16, 0, (0,)), ("npy_f32_17", np.float32, 17, (17,)),
                                  ("npy_f32_12345", np.float32, 12345, (12345,)),
                                  ("npy_f32_5x128", np.float32, 640, (5, 128))]:
    buffer = io.BytesIO()
    np.save(buffer, npy_values[:count].astype(dtype).reshape(shape))
    with open(os.path.join(folder, name + ".npy"), "rb") as f:
        program_bytes = f.read()
    report(name + ".npy", program_bytes == buffer.getvalue(), "%d bytes" % len(program_bytes))

print("%d checks failed" % len(failures) if failures else "all checks passed")
sys.exit(1 if failures else 0)
