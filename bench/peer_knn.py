"""The classifier a user would otherwise reach for, on the data of bench_classify.m: scikit-learn's
KNeighborsClassifier, brute force, one job, its BLAS held to one thread. Times the whole job
(fit on the reference set, predict the queries' labels) and prints the median seconds of the
repetitions and the BLAS library in use.

    peer_knn.py DATA_DIR NUM_FEATURES NUM_NEIGHBORS REPETITIONS
"""
import os
import sys

for variable in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS", "BLIS_NUM_THREADS"):
    os.environ[variable] = "1"

import time

import numpy as np
from sklearn.neighbors import KNeighborsClassifier
from threadpoolctl import threadpool_info, threadpool_limits


def main():
    data_dir, features, neighbors, repetitions = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    # Octave writes F x N column-major: sample after sample, the rows numpy reads as N x F.
    X = np.fromfile(os.path.join(data_dir, "X.bin")).reshape(-1, features)
    y = np.fromfile(os.path.join(data_dir, "y.bin"))
    Q = np.fromfile(os.path.join(data_dir, "Q.bin")).reshape(-1, features)
    seconds = []
    with threadpool_limits(limits=1):
        for _ in range(repetitions):
            start = time.perf_counter()
            labels = KNeighborsClassifier(n_neighbors=neighbors, algorithm="brute", n_jobs=1).fit(X, y).predict(Q)
            seconds.append(time.perf_counter() - start)
    assert labels.shape == (Q.shape[0],)
    blas = " ".join(f"{pool['internal_api']}:{pool.get('filepath', '?')}" for pool in threadpool_info()
                    if pool.get("user_api") == "blas") or os.path.realpath("/usr/lib/x86_64-linux-gnu/libblas.so.3")
    print(f"{sorted(seconds)[len(seconds) // 2]:.6f} {blas}")


if __name__ == "__main__":
    main()
