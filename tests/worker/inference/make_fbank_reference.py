"""Writes a test signal and its filterbank features as an independent reference for the
helper's singing-model front end: numpy in 32-bit floats, each step in the order the front
end's contract fixes (left-to-right sums, pre-emphasis from the last sample down, the FFT in
double precision), with the C library's own logf so that only the FFT may differ.

  fbank_signal.f32     the signal: 16000 Hz, whole numbers in the 16-bit range, float32 LE
  fbank_reference.f32  frames x 80 features, float32 LE

Usage: make_fbank_reference.py OUTPUT_FOLDER
"""

import ctypes
import os
import sys

import numpy as np

f32 = np.float32
libm = ctypes.CDLL("libm.so.6")
libm.logf.restype = ctypes.c_float
libm.logf.argtypes = [ctypes.c_float]


def logf(x):
    return f32(libm.logf(float(x)))


def filters():
    low = f32(1127) * logf(f32(1.0285714864730835))
    high = f32(1127) * logf(f32(12.428571701049805))
    delta = (high - low) / f32(81)
    bin_mel = [f32(1127) * logf((f32(j) * f32(31.25)) / f32(700) + f32(1)) for j in range(256)]
    bank = []
    for i in range(80):
        left = f32(i) * delta + low
        centre = f32(i + 1) * delta + low
        right = f32(i + 2) * delta + low
        weights = {}
        for j, m in enumerate(bin_mel):
            if left < m < right:
                weights[j] = (m - left) / (centre - left) if m <= centre else (right - m) / (right - centre)
        first, last = min(weights), max(weights)
        bank.append((first, np.array([weights.get(j, f32(0)) for j in range(first, last + 1)], dtype=f32)))
    return bank


def sequential_sum(values):
    # cumsum adds left to right; np.sum would add pairwise.
    return np.cumsum(values, dtype=f32)[-1]


def features(signal):
    i = np.arange(400, dtype=np.float64)
    window = ((0.5 - np.cos(i * 0.01574733159694132) * 0.5) ** 0.8500000238418579).astype(f32)
    bank = filters()
    frames = (len(signal) - 400) // 160 + 1 if len(signal) >= 400 else 0
    out = np.zeros((frames, 80), dtype=f32)
    for t in range(frames):
        x = signal[160 * t : 160 * t + 400].astype(f32)
        x = x - sequential_sum(x) / f32(400)
        y = x.copy()
        y[1:] = x[1:] - f32(0.97) * x[:-1]
        y[0] = x[0] - f32(0.97) * x[0]
        y = y * window
        padded = np.zeros(512)
        padded[:400] = y.astype(np.float64)
        spectrum = np.fft.rfft(padded)[:256]
        re = spectrum.real.astype(f32)
        im = spectrum.imag.astype(f32)
        power = im * im + re * re
        for b, (first, weights) in enumerate(bank):
            energy = f32(0) + sequential_sum(weights * power[first : first + len(weights)])
            out[t, b] = logf(energy if energy >= f32(1.1920928955078125e-07) else f32(1.1920928955078125e-07))
    return out


def signal():
    # 300 frames, more than one group of 256 FFTs; a constant stretch gives whole frames of
    # nothing but their DC level.
    n = 160 * 299 + 400
    t = np.arange(n) / 16000.0
    rng = np.random.default_rng(16)
    s = 8000 * np.sin(2 * np.pi * 440 * t) + 2000 * np.sin(2 * np.pi * 3000 * t) + rng.uniform(-500, 500, n)
    s[20000:21000] = 7
    return np.clip(np.round(s), -32768, 32767).astype(f32)


def write(path, array):
    with open(path + ".tmp", "wb") as out:
        out.write(array.astype("<f4").tobytes())
    os.replace(path + ".tmp", path)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    s = signal()
    write(os.path.join(folder, "fbank_signal.f32"), s)
    write(os.path.join(folder, "fbank_reference.f32"), features(s))


if __name__ == "__main__":
    main()
