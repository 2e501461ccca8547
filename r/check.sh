#!/bin/sh
# Builds the R package's tarball and checks it as R CMD check --no-manual
# does, in a scratch folder (the first argument, or a new temporary one);
# fails on any error or warning.  VURN_BIN, when it names the command line,
# lets the tests compare with it.
set -e
r=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(mktemp -d)}
mkdir -p "$out"
cd "$out"
"$r/build.sh"
MAKEFLAGS=${MAKEFLAGS:--j2} _R_CHECK_FORCE_SUGGESTS_=false R CMD check --no-manual vurn_*.tar.gz
status=$(grep '^Status:' vurn.Rcheck/00check.log)
echo "R CMD check: $status"
case "$status" in
  *WARNING*|*ERROR*) exit 1 ;;
esac
