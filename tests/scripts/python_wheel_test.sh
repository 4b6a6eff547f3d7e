#!/usr/bin/env bash
# pip installs the Python module into a fresh virtual environment, built by
# the setuptools hook in the given CMake build folder; there it imports from
# any folder, names the commit it was built from, and passes the module's
# pytest suite.
# Usage: python_wheel_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath -- "$1")
source=$(realpath -- "$2")
program=$build/cli/filamorph

fail() {
  echo "python wheel test: $*" >&2
  exit 1
}

[ -x "$program" ] || fail "$program is missing: build the project first"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Debian's interpreter, whose site packages hold NumPy, pytest, setuptools and wheel.
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
python=$work/venv/bin/python

cd "$work"  # nothing may be imported from the source or build tree
FILAMORPH_CMAKE_BUILD_DIR=$build "$python" -m pip install -q --no-build-isolation --no-index "$source" >&2

where=$("$python" -c 'import filamorph; print(filamorph.__file__)')
[[ "$where" == "$work/venv/lib/"*/site-packages/* ]] || fail "filamorph was imported from $where, not from the environment"
version=$("$python" -c 'import filamorph; print(filamorph.__version__)')
if commit=$(git -C "$source" rev-parse --short HEAD 2>/dev/null); then
  [[ "$version" == *"$commit"* ]] || fail "__version__ '$version' does not name the checked-out commit $commit (configure the build again)"
fi

FILAMORPH_CLI=$program FILAMORPH_SOURCE_DIR=$source "$python" -m pytest -q -p no:cacheprovider "$source/python/tests" ||
  fail "the module's tests failed against the installed module"
echo "the module installed by pip into a virtual environment passes its tests"
