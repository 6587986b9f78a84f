#!/usr/bin/env python3
"""fnorm over a Dask array on a dask.distributed cluster, as an analyst with
more values than one process wants runs it: a local cluster of 4 worker
processes (loopback only) started here and stopped after, 10 000 values in
chunks of 500 through normlib.fnorm applied to the Dask array (NumPy's
ufunc protocol hands it to Dask, which sends fnorm by name to the workers);
the results are the bits of one process, and the workers, not this
process, computed them.

usage: check_dask.py   (normlib on PYTHONPATH, which the workers inherit)
"""

import numpy as np

import normlib
from harness.tally import case, check, finish


def workers_that_imported_normlib() -> bool:
    import sys
    return "normlib" in sys.modules


def main():
    import dask.array as da
    from distributed import Client, LocalCluster

    generator = np.random.default_rng(32)
    q = np.concatenate([generator.uniform(-9.5, 9.5, 9_990),
                        [0.0, -0.0, np.inf, -np.inf, 40.0, -40.0, 1e-300, -1e-300, 7.5, -7.5]])
    generator.shuffle(q)
    with np.errstate(all="ignore"):
        expected = normlib.fnorm(q)

    @case("10 000 values in 20 chunks over 4 worker processes give one process's bits")
    def on_the_cluster():
        with LocalCluster(n_workers=4, threads_per_worker=1, processes=True, host="127.0.0.1",
                          dashboard_address=None, env={"NORMLIB_NUM_THREADS": "1"}) as cluster, \
                Client(cluster) as client:
            check(len(client.scheduler_info()["workers"]) == 4, "4 workers joined",
                  str(len(client.scheduler_info()["workers"])))
            values = da.from_array(q, chunks=500)
            with np.errstate(all="ignore"):
                lazy = normlib.fnorm(values)
            check(isinstance(lazy, da.Array) and lazy.numblocks == (20,),
                  "fnorm of a Dask array is a Dask array of 20 chunks", repr(lazy))
            results = client.compute(lazy).result()
            check(isinstance(results, np.ndarray) and
                  results.view(np.uint64).tolist() == expected.view(np.uint64).tolist(),
                  "every result has the bits of one process")
            imported = client.run(workers_that_imported_normlib)
            check(sum(imported.values()) >= 2,
                  "the workers computed them (normlib imported in at least 2 workers)",
                  str(imported))
        check(cluster.status.name == "closed", "the cluster is stopped after",
              cluster.status.name)

    finish()


if __name__ == "__main__":  # not again in the worker processes
    main()
