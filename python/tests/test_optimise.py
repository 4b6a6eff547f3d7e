"""encode(optimise=True) gives the bytes of `encode --optimise` (and of --tones-only), meets a size target or warns,
and refuses bad aims."""

import math
import warnings

import numpy as np
import pytest

import filamorph
from conftest import PHOTOGRAPHS, read_bmp

PICTURE = PHOTOGRAPHS[1]  # the small coffee photograph: quick to optimise


def test_optimised_bytes_equal_the_command_line_and_decode(cli):
    coded = cli.output("optimised.flm")
    cli.run("encode", "--optimise", "--multiplier", "500", PICTURE, coded)
    data = filamorph.encode(read_bmp(PICTURE), optimise=True, multiplier=500.0)
    assert data == coded.read_bytes()
    plane = filamorph.decode(data, solver="converged")
    facts = filamorph.info(data)
    assert plane.shape == (facts["height"], facts["width"]) and facts["contours"] > 0


def test_tones_only_equal_the_command_line_at_the_selections_size(cli):
    coded = cli.output("tones.flm")
    plain = cli.output("plain.flm")
    cli.run("encode", "--optimise", "--tones-only", "--keep", "20", PICTURE, coded)
    cli.run("encode", "--keep", "20", PICTURE, plain)
    data = filamorph.encode(read_bmp(PICTURE), keep=20, optimise=True, tones_only=True)
    assert data == coded.read_bytes()
    assert len(data) == len(plain.read_bytes()) and data != plain.read_bytes()


@pytest.mark.parametrize("target", [1000, 10])
def test_target_size_is_met_within_two_percent_or_warned(target):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        data = filamorph.encode(read_bmp(PICTURE), optimise=True, target_size=target)
    missed = [str(warning.message) for warning in caught if issubclass(warning.category, RuntimeWarning)]
    if missed:
        assert f"the nearest choice is {len(data)} bytes" in missed[0]
    else:
        assert abs(len(data) - target) <= 0.02 * target
    if target == 10:  # below the smallest file, the header alone
        assert missed


@pytest.mark.parametrize(
    "arguments",
    [
        {"target_size": 4000},
        {"target_psnr": 30.0},
        {"multiplier": 100.0},
        {"optimise": True, "target_size": 4000, "target_psnr": 30.0},
        {"optimise": True, "target_bpp": 0.2, "multiplier": 100.0},
        {"optimise": True, "target_size": 0},
        {"optimise": True, "target_bpp": -0.5},
        {"optimise": True, "target_psnr": math.inf},
        {"optimise": True, "multiplier": math.nan},
        {"optimise": True, "keep": 10},
        {"optimise": True, "keep": None},
        {"optimise": True, "weights": (1.0, 0.0, 0.5)},
        {"tones_only": True},
        {"optimise": True, "tones_only": True, "target_size": 900},
    ],
    ids=lambda arguments: ",".join(f"{key}={value}" for key, value in arguments.items()),
)
def test_bad_aims_raise_value_error(arguments):
    with pytest.raises(ValueError) as raised:
        filamorph.encode(np.zeros((8, 8), np.uint8), **arguments)
    assert str(raised.value)
