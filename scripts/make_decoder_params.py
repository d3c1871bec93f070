#!/usr/bin/python3
"""Writes the eight built-in decoder parameter documents to resources/decoder-params/.

Run it with the Debian interpreter after changing a value below; the build embeds the files
as they are, and the params tests read them back and check the anchor values of the tables.
Each file is exactly the program's own pretty form of the document (one member a line,
lists on one line, no final line feed), so that reading a set and writing it back gives the
file again byte for byte.

    /usr/bin/python3 scripts/make_decoder_params.py
"""

import json
import math
import os

# Fields in their fixed order: key, kind, first version that carries it, built-in value.
# Kinds: "number", "whole", "numbers", "wholes". A built-in value of None means the value
# differs between the sets (see DIFFERING); "table" means one of the 256-entry tables.
FIELDS = [
    ("zLo", "number", 1, -8.0),
    ("zHi", "number", 1, 8.0),
    ("T_b", "number", 1, 2.15),
    ("p_min", "number", 1, 0.05),
    ("p_strong", "number", 1, 0.5),
    ("z0", "number", 1, 0.0),
    ("gamma", "number", 1, 0.3),
    ("w_skip", "number", 1, 0.25),
    ("I_min", "number", 1, None),
    ("I_max", "number", 1, 2.0),
    ("lambda_T", "number", 1, 23.26),
    ("c_add", "number", 1, 0.02),
    ("c_oct", "number", 1, 0.08),
    ("lambda_isoA", "number", 1, 0.0),
    ("A_cap", "whole", 1, 4),
    ("c_gap", "number", 1, 4.0),
    ("K_fill1", "whole", 1, 4),
    ("K_fill2", "whole", 1, 8),
    ("eps_fill", "number", 1, 0.15),
    ("delta_merge", "number", 1, 0.06),
    ("delta_pin", "number", 1, 0.035),
    ("delta_ev", "number", 1, 0.07),
    ("delta_c", "number", 1, 0.035),
    ("n_ctx", "whole", 1, 16),
    ("theta_iso", "number", 1, 0.15),
    ("eps_br", "number", 1, 0.02),
    ("phi_br", "number", 1, 0.2),
    ("G_br", "number", 1, 90.0),
    ("c_bridge", "number", 1, 0.2),
    ("c_fill", "number", 1, 0.3),
    ("c_nosnap", "number", 1, 0.8),
    ("kappa_c", "number", 1, 2.0),
    ("snap_win", "number", 1, 0.025),
    ("W_prom", "whole", 1, 17),
    ("theta_snap", "whole", 1, 20),
    ("PB", "numbers", 1, "table"),
    ("UB", "wholes", 1, "table"),
    ("SKW", "wholes", 1, "table"),
    ("T_d", "number", 2, 2.2),
    ("rho", "number", 2, 0.27),
    ("W", "numbers", 2, [0.0, -3.610547610844029] + [-0.25, -0.05] + [-0.25] * 9),
    ("b_dom", "number", 2, 1.5),
    ("alpha", "number", 2, 0.0),
    ("beta", "number", 2, 0.0),
    ("mu_rep", "number", 2, 0.5),
    ("lambda_sw", "number", 2, 4.0),
    ("lambda_min", "number", 2, 1.0),
    ("w_nov", "number", 2, 0.0),
    ("kappa_dom", "number", 2, 0.8),
    ("lambda_isoB", "number", 2, 1.0),
    ("delta_cmp", "number", 2, 1.0),
    ("eps_dur", "number", 2, 0.06),
    ("eps_tr", "number", 2, 0.08),
    ("eta", "number", 2, 1.0),
    ("phi_sup", "number", 2, 0.5),
    ("mu_sub", "number", 2, 1.5),
    ("theta_sub", "number", 2, 4.0),
    ("theta_acc", "number", 2, 8.0),
    ("theta_grp", "number", 2, 0.03),
    ("P_fast", "number", 2, 0.3),
    ("tau_B", "number", 2, None),
    ("theta_flag", "number", 2, None),
    ("theta_stop", "number", 2, 0.9),
    ("N_win", "whole", 2, 16),
    ("conf_relative", "whole", 3, None),
    ("lone_bar_plain", "whole", 3, None),
    ("sec_kernels", "wholes", 4, [8, 16]),
    ("sec_peak", "number", 4, 0.3),
    ("sec_contrast", "number", 4, 0.1),
    ("sec_peak_win", "whole", 4, 1),
    ("sec_min_bars", "whole", 4, 4),
    ("sec_lengths", "wholes", 4, [4, 8, 16]),
    ("sec_len_bonus", "number", 4, 0.15),
    ("sec_shift", "whole", 4, 1),
    ("sec_cluster", "number", 4, 0.5),
    ("en_w_loud", "number", 4, 0.5),
    ("en_w_hits", "number", 4, 0.3),
    ("en_w_bright", "number", 4, 0.2),
    ("en_lo_pct", "number", 4, 5.0),
    ("en_hi_pct", "number", 4, 95.0),
    ("en_smooth_bars", "number", 4, 1.0),
    ("en_min_loud", "number", 4, 0.2),
    ("en_min_bright", "number", 4, 0.03),
    ("en_min_hits", "number", 4, 1.0),
    ("en_min_range", "number", 4, 0.25),
    ("nm_quiet", "number", 4, 0.12),
    ("nm_high", "number", 4, 0.6),
    ("nm_jump", "number", 4, 0.25),
    ("nm_rise", "number", 4, 0.2),
    ("nm_drop_rise", "number", 4, 0.4),
    ("nm_drop_low", "number", 4, 0.15),
    ("regrid", "whole", 5, None),
    ("regrid_max", "whole", 6, None),
    ("regrid_recheck", "whole", 6, None),
    ("relevel", "whole", 7, None),
    ("relevel_min_seconds", "number", 7, 8.0),
    ("relevel_min_slow", "whole", 7, 3),
    ("relevel_min_fast", "whole", 7, 6),
    ("relevel_slow_min", "number", 7, 1.6),
    ("relevel_slow_max", "number", 7, 2.5),
    ("relevel_fast_min", "number", 7, 0.4),
    ("relevel_fast_max", "number", 7, 0.625),
    ("relevel_max_std", "number", 7, 0.35),
    ("relevel_max_bpm_double", "number", 7, 180.0),
    ("relevel_min_bpm_halve", "number", 7, 60.0),
    ("relevel_max", "whole", 7, 8),
    ("LD1", "wholes", 2, "table"),
    ("LD0", "wholes", 2, "table"),
]

# The sets in their fixed order: name, version, and the values that differ between them.
SETS = [
    ("stage-a-1", 1, {"I_min": 0.2}),
    ("stage-a-2", 1, {"I_min": 0.15}),
    ("stage-ab-1", 2, {"I_min": 0.15, "tau_B": 4.0, "theta_flag": 0.6}),
    ("stage-ab-2", 3, {"I_min": 0.15, "tau_B": 4.0, "theta_flag": 0.56, "conf_relative": 1, "lone_bar_plain": 1}),
    ("stage-ab-3", 5, {"I_min": 0.15, "tau_B": 4.0, "theta_flag": 0.56, "conf_relative": 1, "lone_bar_plain": 1,
                       "regrid": 1}),
    ("stage-ab-4", 6, {"I_min": 0.15, "tau_B": 4.0, "theta_flag": 0.56, "conf_relative": 1, "lone_bar_plain": 1,
                       "regrid": 1, "regrid_max": 8, "regrid_recheck": 1}),
    ("stage-ab-5", 6, {"I_min": 0.15, "tau_B": 3.25, "theta_flag": 0.58, "conf_relative": 1, "lone_bar_plain": 1,
                       "regrid": 1, "regrid_max": 8, "regrid_recheck": 1}),
    ("stage-ab-6", 7, {"I_min": 0.15, "tau_B": 3.25, "theta_flag": 0.58, "conf_relative": 1, "lone_bar_plain": 1,
                       "regrid": 1, "regrid_max": 8, "regrid_recheck": 1, "relevel": 1}),
]

Z_LO, Z_HI, T_B, W_SKIP, T_D = -8.0, 8.0, 2.15, 0.25, 2.2


def code_logit(c):
    """The logit that evidence code c stands for, evaluated left to right."""
    return Z_LO + c * (Z_HI - Z_LO) / 255


def tables():
    """The 256-entry tables in double precision; round() is half to even, as the decoder's."""
    z = [code_logit(c) for c in range(256)]
    pb = [1.0 / (1.0 + math.exp(-v / T_B)) for v in z]
    ub = [round(65536 * v / T_B) for v in z]
    skw = [round(65536 * W_SKIP * max(0.0, v / T_B)) for v in z]
    ld1 = [round(65536 * math.log(1.0 / (1.0 + math.exp(-v / T_D)))) for v in z]
    ld0 = [round(65536 * math.log(1.0 - 1.0 / (1.0 + math.exp(-v / T_D)))) for v in z]
    return {"PB": pb, "UB": ub, "SKW": skw, "LD1": ld1, "LD0": ld0}


def check_anchors(t):
    expected = {
        ("PB", 0): 0.023639098600137708, ("PB", 127): 0.49635209391047996,
        ("PB", 128): 0.50364790608952, ("PB", 255): 0.9763609013998623,
        ("UB", 0): -243855, ("UB", 255): 243855, ("UB", 127): -956, ("UB", 128): 956,
        ("SKW", 127): 0, ("SKW", 128): 239, ("SKW", 255): 60964,
        ("LD1", 0): -240017, ("LD1", 255): -1704,
    }
    for (key, c), value in expected.items():
        if t[key][c] != value:
            raise SystemExit(f"{key}[{c}] is {t[key][c]!r}, not {value!r}")
    if any(t["LD0"][c] != t["LD1"][255 - c] for c in range(256)):
        raise SystemExit("LD0 is not LD1 reversed")


def document(name, version, differing, t):
    doc = {"schema": "velmora.decoder-params", "version": version,
           "decoder": "stage-a" if version == 1 else "full", "paramsId": name}
    for key, kind, since, value in FIELDS:
        if since > version:
            continue
        if value is None:
            value = differing[key]
        elif value == "table":
            value = t[key]
        if kind == "number":
            value = float(value)
        elif kind == "numbers":
            value = [float(v) for v in value]
        doc[key] = value
    return doc


def pretty(doc):
    """The program's pretty form of a flat document: members a line each, indented by two."""
    members = [f"  {json.dumps(key)}: {json.dumps(value, allow_nan=False)}" for key, value in doc.items()]
    return "{\n" + ",\n".join(members) + "\n}"


def main():
    t = tables()
    check_anchors(t)
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "decoder-params")
    os.makedirs(folder, exist_ok=True)
    for name, version, differing in SETS:
        path = os.path.join(folder, name + ".json")
        with open(path, "w", encoding="utf-8", newline="") as out:
            out.write(pretty(document(name, version, differing, t)))


if __name__ == "__main__":
    main()
