#!/bin/sh
# Installs the module with pip, offline and without build isolation, into a
# scratch virtual environment that sees Debian's numpy, pandas, pybind11
# and pytest (the first argument, or a new temporary folder), and runs its
# tests there.  VURN_BIN, when it names the command line, lets the tests
# compare with it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
venv=${1:-$(mktemp -d)/venv}
/usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install --quiet --no-index --no-build-isolation "$here"
# From the repository's top, where no folder vurn hides the installed module.
cd "$here/.."
"$venv/bin/python" -m pytest -q python/tests
