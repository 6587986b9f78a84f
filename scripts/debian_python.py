"""Imports for the scripts that need Debian's own Python packages
(python3-matplotlib, python3-mpmath): they belong to /usr/bin/python3, and
a python3 earlier on PATH may have none of them, so a script that cannot
import them runs itself again under Debian's interpreter."""

import importlib
import os
import sys

SYSTEM_PYTHON = "/usr/bin/python3"


def import_from_debian(*names, packages):
    """The modules `names`, imported; or the running script started again
    under Debian's python3 (this call then does not return); or, already
    there, an exit naming the Debian `packages` that are missing."""
    try:
        return [importlib.import_module(name) for name in names]
    except ImportError:
        if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
        raise SystemExit(f"needs {packages} (scripts/setup.sh installs them)")
