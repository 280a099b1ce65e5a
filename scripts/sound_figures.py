#!/usr/bin/env python3
"""Prints the figures of the game's sound files, and how the looped music joins its end to its
start.

    python3 scripts/sound_figures.py [DIR]     (default: assets/sounds)

For every WAV file: duration, sample rate, peak (fraction of full scale and dBFS), samples at full
scale (clipped), DC offset (the mean, as a fraction of full scale), and how long it takes to become
audible (above -60 dBFS) and how long the end is silent. For music.wav also the join of the loop:
the step from the last sample to the first against the steps between neighbouring samples
elsewhere, and the level just either side of the join against the level of the whole loop.
Standard library only, so that it runs wherever the game builds.
"""

import math
import os
import sys
import wave
from array import array

FULL_SCALE = 32767
AUDIBLE = FULL_SCALE * 10 ** (-60 / 20)  # -60 dBFS


def read(path):
    with wave.open(path, "rb") as wav:
        if wav.getsampwidth() != 2 or wav.getnchannels() != 1:
            raise SystemExit(f"{path}: not 16-bit mono")
        rate = wav.getframerate()
        samples = array("h", wav.readframes(wav.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    return rate, samples


def db(fraction):
    return 20 * math.log10(fraction) if fraction > 0 else float("-inf")


def rms(samples, start, stop):
    count = stop - start
    return math.sqrt(sum(s * s for s in samples[start:stop]) / count) if count > 0 else 0.0


def percentile(sorted_values, fraction):
    return sorted_values[min(len(sorted_values) - 1, int(fraction * len(sorted_values)))]


def describe(name, rate, samples):
    peak = max(abs(s) for s in samples)
    clipped = sum(1 for s in samples if abs(s) >= FULL_SCALE)
    mean = sum(samples) / len(samples)
    lead = next((i for i, s in enumerate(samples) if abs(s) > AUDIBLE), len(samples))
    tail = next((i for i, s in enumerate(reversed(samples)) if abs(s) > AUDIBLE), len(samples))
    print(
        f"{name:10} {len(samples) / rate:7.3f} s  {rate:5d} Hz  peak {peak / FULL_SCALE:.3f}"
        f" ({db(peak / FULL_SCALE):6.2f} dBFS)  clipped {clipped}  DC {mean / FULL_SCALE:+.6f}"
        f"  silent start {1000 * lead / rate:6.2f} ms  silent end {1000 * tail / rate:6.2f} ms"
        f"  first {samples[0]:+d} last {samples[-1]:+d}"
    )


def describe_loop(rate, samples):
    steps = sorted(abs(samples[i + 1] - samples[i]) for i in range(len(samples) - 1))
    join = abs(samples[0] - samples[-1])
    # The music heard across the join: the last and first tenths of a second played one after
    # the other, as the game plays them going round.
    tenth = rate // 10
    around = list(samples[-tenth:]) + list(samples[:tenth])
    near = sorted(abs(around[i + 1] - around[i]) for i in range(len(around) - 1))
    overall = rms(samples, 0, len(samples))
    ms20 = rate // 50
    windows = [rms(samples, i, i + ms20) for i in range(0, len(samples) - ms20 + 1, ms20)]
    print("music loop join:")
    print(f"  last -> first sample: {samples[-1]:+d} -> {samples[0]:+d}, step {join}")
    print(
        f"  neighbouring steps in the whole loop: median {percentile(steps, 0.5)}, 99th percentile"
        f" {percentile(steps, 0.99)}, largest {steps[-1]}"
    )
    print(
        f"  neighbouring steps within 0.1 s of the join: median {percentile(near, 0.5)},"
        f" largest {near[-1]}"
    )
    print(
        f"  level: whole loop {db(overall / FULL_SCALE):6.2f} dBFS RMS; last 0.1 s"
        f" {db(rms(samples, len(samples) - tenth, len(samples)) / FULL_SCALE):6.2f};"
        f" first 0.1 s {db(rms(samples, 0, tenth) / FULL_SCALE):6.2f};"
        f" last 20 ms {db(rms(samples, len(samples) - ms20, len(samples)) / FULL_SCALE):6.2f};"
        f" first 20 ms {db(rms(samples, 0, ms20) / FULL_SCALE):6.2f}"
    )
    quietest = min(range(len(windows)), key=lambda i: windows[i])
    print(
        f"  quietest 20 ms anywhere: {db(windows[quietest] / FULL_SCALE):6.2f} dBFS at"
        f" {quietest * ms20 / rate:.2f} s; loudest {db(max(windows) / FULL_SCALE):6.2f} dBFS"
    )


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else "assets/sounds"
    for file in sorted(os.listdir(directory)):
        if not file.endswith(".wav"):
            continue
        rate, samples = read(os.path.join(directory, file))
        describe(file[:-4], rate, samples)
        if file == "music.wav":
            music = (rate, samples)
    if "music" in locals():
        describe_loop(*music)


if __name__ == "__main__":
    main()
