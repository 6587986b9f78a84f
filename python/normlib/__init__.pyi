# The types of the package normlib: fnorm is a NumPy ufunc (one input, one
# output, float64), called as any ufunc is.
import numpy as np

__version__: str
# The path the walk takes for q < 0: plain, sse2, avx2, avx2_certified,
# avx512 or avx512_certified.
walk_path: str
fnorm: np.ufunc

def set_num_threads(n: int, /) -> None: ...
def get_num_threads() -> int: ...
