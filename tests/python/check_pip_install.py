#!/usr/bin/env python3
"""The Python module installed the README's way, offline: a venv made with
--system-site-packages (for Debian's NumPy), then pip install
--no-build-isolation --no-index of the source tree. The installed module is the
venv's, has the project's version and gives the core's bits (its
fnorm_bits program) for a few arguments, imported from outside the source
and build trees; and its code and read-only data are byte for byte those of
the build tree's module, so pip's build compiled nothing with other flags.

usage: check_pip_install.py VERSION CORE_FNORM_BITS BUILD_TREE_MODULE
"""
import pathlib
import subprocess
import sys
import tempfile

from harness.tally import check, finish

version, core_program, built_module = sys.argv[1:4]
top = pathlib.Path(__file__).resolve().parents[2]
arguments = ["3ff8000000000000", "bff8000000000000", "c043800000000000", "7ff8000000000000",
             "0000000000000001", "0000000000000000"]
core = subprocess.run([core_program], input="".join(a + "\n" for a in arguments),
                      capture_output=True, text=True, check=True).stdout.split()

with tempfile.TemporaryDirectory() as work:
    venv = pathlib.Path(work) / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", venv], check=True)
    python = venv / "bin" / "python"
    done = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
                           top], capture_output=True, text=True)
    check(done.returncode == 0, "pip installs the source tree offline without build isolation",
          (done.stdout + done.stderr)[-2000:])
    probe = ("import sys, numpy as np, normlib\n"
             "print(normlib._normlib.__file__)\nprint(normlib.__version__)\n"
             "q = np.array([int(a, 16) for a in sys.argv[1:]], dtype=np.uint64).view(np.float64)\n"
             "with np.errstate(all='ignore'):\n"
             "    results = normlib.fnorm(q).view(np.uint64).tolist()\n"
             "print(' '.join(f'{b:016x}' for b in results))\n")
    ran = subprocess.run([python, "-c", probe, *arguments], cwd=work, capture_output=True,
                         text=True)
    lines = ran.stdout.splitlines()
    check(ran.returncode == 0 and len(lines) == 3, "the venv's python imports normlib",
          ran.stdout + ran.stderr)
    if len(lines) == 3:
        where = pathlib.Path(lines[0]).resolve()
        check(venv.resolve() in where.parents, "the module imported is the venv's", lines[0])
        check(lines[1] == version, "its __version__ is the project's", lines[1])
        check(lines[2].split() == core, "it gives the core's bits", f"{lines[2]} != {core}")
        for section in (".text", ".rodata"):
            contents = []
            for n, module in enumerate((where, built_module)):
                dump = pathlib.Path(work) / f"{n}{section}"
                subprocess.run(["objcopy", "-O", "binary", f"--only-section={section}", module,
                                dump], check=True)
                contents.append(dump.read_bytes())
            check(contents[0] == contents[1] and len(contents[0]) > 0,
                  f"its {section} is the build tree module's, byte for byte",
                  f"{len(contents[0])} and {len(contents[1])} bytes")

finish()
