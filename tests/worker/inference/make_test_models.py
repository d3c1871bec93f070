"""Writes small ONNX models with the tensor names and shapes of the helper's real models, so
that the tests and the benchmark run real sessions without the real weights.

  beat.onnx      "spect" [1, T, 128] -> "beat" = mean over the 128 bands, "downbeat" = max
  vocals.onnx    "fbank" [1, T, 80]  -> "probs" [1, T, 3] = (mean, band 0, band 79) per frame
  renamed.onnx   like beat.onnx, but its outputs are named "onset" and "tempo"
  band_beat.onnx like beat.onnx, but "beat" = the mean of mel bands 16-55 (about 440 Hz to
                 1.7 kHz) less half the mean of bands 80-127 (above about 3 kHz) less 1, and
                 "downbeat" = the mean of bands 0-3 (below about 140 Hz) less 4: on a click
                 track its beat evidence peaks on the clicks and stays below zero on hi-hats,
                 and its downbeat evidence rises only on kicks. The analysis tests and
                 scripts/analyse use it as the beat model.
  not_a_model.onnx  text, not a model

Usage: make_test_models.py OUTPUT_FOLDER
"""

import os
import sys

import numpy as np
from onnx import TensorProto, checker, helper, numpy_helper

OPSET = 17
IR_VERSION = 8


def save(model, path):
    checker.check_model(model)
    with open(path + ".tmp", "wb") as out:
        out.write(model.SerializeToString())
    os.replace(path + ".tmp", path)


def beat_model(beat_name, downbeat_name):
    spect = helper.make_tensor_value_info("spect", TensorProto.FLOAT, [1, "T", 128])
    beat = helper.make_tensor_value_info(beat_name, TensorProto.FLOAT, [1, "T"])
    downbeat = helper.make_tensor_value_info(downbeat_name, TensorProto.FLOAT, [1, "T"])
    nodes = [
        helper.make_node("ReduceMean", ["spect"], [beat_name], axes=[2], keepdims=0),
        helper.make_node("ReduceMax", ["spect"], [downbeat_name], axes=[2], keepdims=0),
    ]
    graph = helper.make_graph(nodes, "beat", [spect], [beat, downbeat])
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], ir_version=IR_VERSION)


def band_mean(first, last):
    """Weights that average mel bands first..last (inclusive) of a 128-band frame."""
    weights = np.zeros(128, dtype=np.float32)
    weights[first : last + 1] = 1.0 / (last + 1 - first)
    return weights


def band_beat_model():
    beat_weights = band_mean(16, 55) - 0.5 * band_mean(80, 127)
    downbeat_weights = band_mean(0, 3)
    spect = helper.make_tensor_value_info("spect", TensorProto.FLOAT, [1, "T", 128])
    beat = helper.make_tensor_value_info("beat", TensorProto.FLOAT, [1, "T"])
    downbeat = helper.make_tensor_value_info("downbeat", TensorProto.FLOAT, [1, "T"])
    # A 1-D second operand makes MatMul give one value per frame: [1, T, 128] x [128] -> [1, T].
    nodes = [
        helper.make_node("MatMul", ["spect", "beat_weights"], ["beat_sum"]),
        helper.make_node("Add", ["beat_sum", "beat_bias"], ["beat"]),
        helper.make_node("MatMul", ["spect", "downbeat_weights"], ["downbeat_sum"]),
        helper.make_node("Add", ["downbeat_sum", "downbeat_bias"], ["downbeat"]),
    ]
    initializers = [
        numpy_helper.from_array(beat_weights, "beat_weights"),
        numpy_helper.from_array(np.array(-1.0, dtype=np.float32), "beat_bias"),
        numpy_helper.from_array(downbeat_weights, "downbeat_weights"),
        numpy_helper.from_array(np.array(-4.0, dtype=np.float32), "downbeat_bias"),
    ]
    graph = helper.make_graph(nodes, "band_beat", [spect], [beat, downbeat], initializer=initializers)
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], ir_version=IR_VERSION)


def vocal_model():
    weights = np.zeros((80, 3), dtype=np.float32)
    weights[:, 0] = 1.0 / 80.0
    weights[0, 1] = 1.0
    weights[79, 2] = 1.0
    fbank = helper.make_tensor_value_info("fbank", TensorProto.FLOAT, [1, "T", 80])
    probs = helper.make_tensor_value_info("probs", TensorProto.FLOAT, [1, "T", 3])
    graph = helper.make_graph(
        [helper.make_node("MatMul", ["fbank", "weights"], ["probs"])],
        "vocals",
        [fbank],
        [probs],
        initializer=[numpy_helper.from_array(weights, "weights")],
    )
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], ir_version=IR_VERSION)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    save(beat_model("beat", "downbeat"), os.path.join(folder, "beat.onnx"))
    save(beat_model("onset", "tempo"), os.path.join(folder, "renamed.onnx"))
    save(band_beat_model(), os.path.join(folder, "band_beat.onnx"))
    save(vocal_model(), os.path.join(folder, "vocals.onnx"))
    with open(os.path.join(folder, "not_a_model.onnx"), "w") as out:
        out.write("This is not an ONNX model.\n")


if __name__ == "__main__":
    main()
