#!/bin/sh
# Builds the R package's tarball in the current folder: the core's sources,
# the example and test data files and the README are copied into the
# package first, since R CMD check builds from the tarball alone.
# Usage: r/build.sh   (from anywhere; writes vurn_VERSION.tar.gz here)
set -e
r=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$r")
pkg="$r/vurn"
sh "$pkg/tools/copy-core.sh" "$repo/src" "$pkg/src/core"
rm -rf "$pkg/inst/extdata"
mkdir -p "$pkg/inst/extdata"
cp "$repo"/examples/*.nex "$repo"/tests/data/*/* "$repo/README.md" "$pkg/inst/extdata/"
(cd "$pkg" && ./cleanup)
R CMD build --no-build-vignettes "$pkg"
