"""Builds the extension module filamorph with the project's CMake build and
puts it into the wheel.

The module is built in build-wheel/, configured anew each time (Release;
no tests, desktop program or benchmarks) so that its __version__ names the
commit being installed. Where FILAMORPH_CMAKE_BUILD_DIR names a folder CMake
has configured, the module is built there instead, reusing its compiled
core, and names the commit that folder was configured at, as the folder's
filamorph program does.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent
OWN_BUILD = SOURCE / "build-wheel"


def project_version():
    cmake_lists = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(FilamorphCodec VERSION ([0-9.]+)", cmake_lists).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        given = os.environ.get("FILAMORPH_CMAKE_BUILD_DIR")
        if given:
            build = pathlib.Path(given).resolve()
            if not (build / "CMakeCache.txt").is_file():
                raise RuntimeError(f"FILAMORPH_CMAKE_BUILD_DIR={given} is not a configured CMake build folder")
        else:
            build = OWN_BUILD / "cmake"
            subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                            "-DFILAMORPH_BUILD_APP=OFF", "-DFILAMORPH_BUILD_TESTS=OFF", "-DFILAMORPH_BUILD_BENCH=OFF",
                            "-DFILAMORPH_BUILD_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", build, "--target", "filamorph_python", "-j", str(os.cpu_count() or 1)],
                       check=True)

        built = build / "python" / ("filamorph" + sysconfig.get_config_var("EXT_SUFFIX"))
        if not built.is_file():
            raise RuntimeError(f"{built} is missing: the build folder's Python is not that of {sys.executable}")
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


# setuptools' own build files go beside CMake's, not into the source tree.
OWN_BUILD.mkdir(exist_ok=True)
setup(
    version=project_version(),
    packages=[],
    ext_modules=[Extension("filamorph", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(OWN_BUILD / "setuptools")}, "egg_info": {"egg_base": str(OWN_BUILD)}},
)
