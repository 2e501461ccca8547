# Builds the module vurn: the C++ core of the repository (src/base,
# src/input, src/estimate) and its binding in one extension, with the
# command line's floating-point flags, so that results have the same bits.
import glob
import os
import subprocess

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

here = os.path.dirname(os.path.abspath(__file__))
core = os.path.join(os.path.dirname(here), "src")


def core_sources():
    files = []
    for part in ("base", "input", "estimate"):
        for f in sorted(glob.glob(os.path.join(core, part, "*.cc"))):
            if not f.endswith("_test.cc"):
                files.append(os.path.relpath(f, here))
    return files


def pkg_config(*args):
    return subprocess.check_output(["pkg-config", *args, "htslib"], text=True).split()


# Both cores unless VURN_BUILD_JOBS says otherwise.
ParallelCompile("VURN_BUILD_JOBS", default=0).install()

hts_cflags = pkg_config("--cflags")
hts_libs = pkg_config("--libs")

setup(
    ext_modules=[
        Pybind11Extension(
            "vurn._vurn",
            ["src/vurn_module.cc"] + core_sources(),
            include_dirs=[os.path.relpath(core, here)],
            cxx_std=17,
            extra_compile_args=["-Wall", "-Wextra", "-Werror", "-ffp-contract=off",
                                "-fno-fast-math"] + hts_cflags,
            extra_link_args=hts_libs + ["-lz", "-pthread"],
        )
    ],
    cmdclass={"build_ext": build_ext},
)
