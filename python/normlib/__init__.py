# The package normlib: the extension module normlib._normlib (fnorm, a NumPy
# ufunc over the core) under the package's name, with its contract as the
# package's docstring.
from normlib._normlib import (__doc__, __version__, fnorm, get_num_threads, set_num_threads,
                              walk_path)

__all__ = ["fnorm", "get_num_threads", "set_num_threads", "walk_path", "__version__"]
