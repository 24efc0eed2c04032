#!/usr/bin/python3
"""Writes the small synthetic SOFA files the head-loading tests read.

    /usr/bin/python3 tools/sofa-fixtures/make_fixtures.py [output folder]

Default output: tests/hrtf/fixtures. The output is deterministic, so re-running it leaves the
committed files unchanged unless this script changes.

The responses come from a rigid spherical head: each ear hears the source after the path
around the sphere (Woodworth), quieter and duller when the head shadows it. A source on the
right (SOFA azimuth -90, y < 0) therefore reaches the right ear earlier and louder.
"""
import math
import os
import sys

import netCDF4
import numpy as np

HEAD_RADIUS = 0.0875   # metres
SPEED_OF_SOUND = 343.0
EAR_Y = 0.09           # receiver positions, metres
BASE_DELAY = 4         # samples before the nearer ear's arrival at the head's centre


def rings(elevations_and_counts):
    """(azimuth, elevation) pairs on rings of equal elevation, azimuths from 0."""
    directions = []
    for elevation, count in elevations_and_counts:
        for i in range(count):
            directions.append((360.0 * i / count, float(elevation)))
    return directions


STANDARD_RINGS = rings([(-40, 12), (-20, 12), (0, 24), (20, 12), (40, 12), (60, 6), (90, 1)])


def spiral(count):
    """A Fibonacci spiral over the sphere: no two directions share an elevation."""
    golden = math.pi * (3.0 - math.sqrt(5.0))
    directions = []
    for i in range(count):
        z = 1.0 - 2.0 * (i + 0.5) / count
        azimuth = math.degrees(golden * i) % 360.0
        directions.append((azimuth, math.degrees(math.asin(z))))
    return directions


def unit_vector(azimuth, elevation):
    a, e = math.radians(azimuth), math.radians(elevation)
    return np.array([math.cos(e) * math.cos(a), math.cos(e) * math.sin(a), math.sin(e)])


def ear_delay_and_gain(direction, ear_sign):
    """Seconds of extra path and the level at one ear (ear_sign +1 left, -1 right)."""
    cos_angle = float(np.dot(direction, [0.0, ear_sign, 0.0]))
    angle = math.acos(max(-1.0, min(1.0, cos_angle)))
    if angle < math.pi / 2:
        path = -HEAD_RADIUS * math.cos(angle)
    else:
        path = HEAD_RADIUS * (angle - math.pi / 2)
    shadow = (1.0 - cos_angle) / 2.0          # 0 facing the source, 1 behind the head
    return path / SPEED_OF_SOUND, 1.0 - 0.7 * shadow, shadow


def ear_response(direction, ear_sign, rate, length, with_itd=True):
    """An integer-delayed impulse, smeared by a short low-pass where the head shadows it."""
    path, gain, shadow = ear_delay_and_gain(direction, ear_sign)
    nearest = -HEAD_RADIUS / SPEED_OF_SOUND
    delay = BASE_DELAY + (round((path - nearest) * rate) if with_itd else 0)
    taps = np.array([1.0 - 0.6 * shadow, 0.4 * shadow, 0.2 * shadow]) * gain
    h = np.zeros(length)
    h[delay:delay + len(taps)] = taps[:max(0, length - delay)]
    return h, (round((path - nearest) * rate))


def build(directions, rate, length, distances=(1.5,), itd_in_delay=False):
    """Source positions (M, 3), responses (M, 2, N) and delays (M, 2); receiver 0 is left."""
    positions, data, delays = [], [], []
    for distance in distances:
        level = 1.5 / distance   # farther sets are quieter, so a test can tell them apart
        for azimuth, elevation in directions:
            direction = unit_vector(azimuth, elevation)
            left, left_delay = ear_response(direction, +1, rate, length, not itd_in_delay)
            right, right_delay = ear_response(direction, -1, rate, length, not itd_in_delay)
            positions.append((azimuth if azimuth <= 180 else azimuth - 360, elevation, distance))
            data.append((left * level, right * level))
            delays.append((left_delay, right_delay))
    return np.array(positions), np.array(data), np.array(delays, dtype=float)


def to_cartesian(positions):
    out = []
    for azimuth, elevation, distance in positions:
        out.append(distance * unit_vector(azimuth, elevation))
    return np.array(out)


def write(path, positions, data, rate, title, convention="SimpleFreeFieldHRIR",
          source_type="spherical", receiver_y=(EAR_Y, -EAR_Y), delays=None, delay_dims=("I", "R"),
          receivers=2, extra_attributes=None):
    if os.path.exists(path):
        os.remove(path)
    measurements, _, length = data.shape
    d = netCDF4.Dataset(path, "w", format="NETCDF4")
    attributes = {
        "Conventions": "SOFA", "Version": "2.1", "SOFAConventions": convention,
        "SOFAConventionsVersion": "1.0", "APIName": "aurolen sofa-fixtures", "APIVersion": "1.0",
        "DataType": "FIR", "RoomType": "free field", "Title": title,
        "DatabaseName": "Synthetic", "ListenerShortName": "sphere",
        "DateCreated": "2026-01-01 00:00:00", "DateModified": "2026-01-01 00:00:00",
        "AuthorContact": "", "Organization": "", "License": "CC0", "Comment": "",
        "History": "", "References": "", "Origin": "spherical head model",
    }
    attributes.update(extra_attributes or {})
    for key, value in attributes.items():
        setattr(d, key, value)
    for name, size in (("I", 1), ("C", 3), ("R", receivers), ("E", 1), ("N", length), ("M", measurements)):
        d.createDimension(name, size)

    def variable(name, dims, values, **attrs):
        # Only the responses are worth compressing; chunking the small arrays costs more than it saves.
        storage = dict(zlib=True, complevel=9, shuffle=True) if name == "Data.IR" else dict(contiguous=True)
        v = d.createVariable(name, "f8", dims, **storage)
        for key, value in attrs.items():
            setattr(v, key, value)
        v[:] = values
        return v

    variable("ListenerPosition", ("I", "C"), [[0.0, 0.0, 0.0]], Type="cartesian", Units="metre")
    ears = [[[0.0], [y], [0.0]] for y in receiver_y][:receivers]
    variable("ReceiverPosition", ("R", "C", "I"), ears, Type="cartesian", Units="metre")
    units = "degree, degree, metre" if source_type == "spherical" else "metre"
    variable("SourcePosition", ("M", "C"), positions, Type=source_type, Units=units)
    variable("EmitterPosition", ("E", "C", "I"), [[[0.0], [0.0], [0.0]]], Type="cartesian", Units="metre")
    variable("ListenerUp", ("I", "C"), [[0.0, 0.0, 1.0]])
    variable("ListenerView", ("I", "C"), [[1.0, 0.0, 0.0]], Type="cartesian", Units="metre")
    variable("Data.IR", ("M", "R", "N"), data[:, :receivers, :])
    variable("Data.SamplingRate", ("I",), [rate], Units="hertz")
    if delays is None:
        delays = np.zeros((1, receivers))
    variable("Data.Delay", delay_dims, delays)
    d.close()


def patch_dimension(path, name, length, new_length):
    """Rewrites the length netCDF records in a dimension's name, leaving the data as they are."""
    marker = b"This is a netCDF dimension but not a netCDF variable."
    blob = bytearray(open(path, "rb").read())
    old = marker + b"%10d" % length
    new = marker + b"%10d" % new_length
    hits = blob.count(old)
    assert hits >= 1, (name, hits)
    # Dimensions are written in order I C R E N M; find the one for this name by order.
    order = ["I", "C", "R", "E", "N", "M"]
    start = -1
    for dim in order[:order.index(name) + 1]:
        start = blob.index(marker, start + 1)
    assert blob[start:start + len(old)] == old, name
    blob[start:start + len(new)] = new
    open(path, "wb").write(bytes(blob))


def covers_horizontal(directions):
    azimuths = sorted(a % 360.0 for a, e in directions if abs(e) <= 10.0)
    if not azimuths:
        return False
    gaps = [b - a for a, b in zip(azimuths, azimuths[1:])] + [azimuths[0] + 360.0 - azimuths[-1]]
    return max(gaps) <= 90.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "tests", "hrtf", "fixtures")
    os.makedirs(out, exist_ok=True)
    at = lambda name: os.path.join(out, name)

    # Accepted files. rings-44k is the reference the twins are compared with.
    positions, data, delays = build(STANDARD_RINGS, 44100, 48)
    write(at("rings-44k.sofa"), positions, data, 44100, "Synthetic rings 44.1 kHz")
    write(at("rings-44k-cartesian.sofa"), to_cartesian(positions), data, 44100,
          "Synthetic rings 44.1 kHz, cartesian", source_type="cartesian")
    write(at("rings-44k-swapped.sofa"), positions, data[:, ::-1, :], 44100,
          "Synthetic rings 44.1 kHz, right ear first", receiver_y=(-EAR_Y, EAR_Y))
    _, bare, _ = build(STANDARD_RINGS, 44100, 48, itd_in_delay=True)
    write(at("rings-44k-delay.sofa"), positions, bare, 44100, "Synthetic rings 44.1 kHz, delays apart",
          delays=delays, delay_dims=("M", "R"))
    write(at("rings-44k-shared-delay.sofa"), positions, data, 44100, "",
          delays=np.array([[0.0, 2.5]]), extra_attributes={"Title": ""})
    far_positions, far_data, _ = build(STANDARD_RINGS, 44100, 48, distances=(0.5, 1.4, 3.0))
    write(at("distances-44k.sofa"), far_positions, far_data, 44100, "Synthetic rings at three distances")

    positions96, data96, _ = build(STANDARD_RINGS, 96000, 96)
    write(at("rings-96k.sofa"), positions96, data96, 96000, "Synthetic rings 96 kHz")

    spiral_directions = spiral(60)
    assert covers_horizontal(spiral_directions)
    p, dd, _ = build(spiral_directions, 48000, 48)
    write(at("spiral-48k.sofa"), p, dd, 48000, "Synthetic spiral 48 kHz")

    # Refused files, one fault each.
    with open(at("bad-not-sofa.sofa"), "wb") as f:
        f.write(b"This is a text file with a .sofa name, not an HDF5 file.\n" * 8)
    whole = open(at("rings-44k.sofa"), "rb").read()
    with open(at("bad-truncated.sofa"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    write(at("bad-convention.sofa"), positions, data, 44100, "Room", convention="GeneralFIR")
    write(at("bad-one-receiver.sofa"), positions, data, 44100, "One ear", receivers=1)
    few = rings([(0, 24), (30, 16)])
    p, dd, _ = build(few, 44100, 48)
    write(at("bad-few-directions.sofa"), p, dd, 44100, "Too few")
    above = rings([(30, 24), (50, 24), (70, 12)])
    p, dd, _ = build(above, 44100, 48)
    write(at("bad-no-horizontal.sofa"), p, dd, 44100, "Above only")
    front = [(a, e) for a, e in STANDARD_RINGS if not (e == 0 and 100 < a < 260)]
    assert not covers_horizontal(front)
    p, dd, _ = build(front, 44100, 48)
    write(at("bad-horizontal-gap.sofa"), p, dd, 44100, "Nothing behind")
    nan_data = data.copy()
    nan_data[5, 1, 7] = float("nan")
    write(at("bad-nan-sample.sofa"), positions, nan_data, 44100, "NaN")
    inf_positions = positions.copy()
    inf_positions[3, 0] = float("inf")
    write(at("bad-inf-position.sofa"), inf_positions, data, 44100, "Infinity")
    write(at("bad-rate-low.sofa"), positions, data, 4000, "Too slow")
    write(at("bad-rate-high.sofa"), positions, data, 768000, "Too fast")
    write(at("bad-nan-delay.sofa"), positions, data, 44100, "NaN delay",
          delays=np.array([[0.0, float("nan")]]))
    write(at("bad-dimensions.sofa"), positions, data, 44100, "Lies about N")
    patch_dimension(at("bad-dimensions.sofa"), "N", 48, 999999999)
    write(at("bad-measurements.sofa"), positions, data, 44100, "Lies about M")
    patch_dimension(at("bad-measurements.sofa"), "M", len(positions), 5)


if __name__ == "__main__":
    main()
