#!/bin/sh
# Copies the core's sources (src/base, src/input, src/estimate of the
# repository, less their tests) to the package's src/core.
# Usage: tools/copy-core.sh REPOSITORY_SRC PACKAGE_SRC_CORE
set -e
from=$1
to=$2
rm -rf "$to"
for part in base input estimate; do
  mkdir -p "$to/$part"
  for f in "$from/$part"/*.cc "$from/$part"/*.h; do
    case "$f" in *_test.cc) continue ;; esac
    cp "$f" "$to/$part/"
  done
done
