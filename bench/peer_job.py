"""The job a user would otherwise reach for, on the data a benchmark wrote to DATA_DIR: one timed run
after an untimed one on the first few samples (imports, thread pools and first calls out of the
timing). Prints the seconds, then the BLAS and OpenMP libraries in use with their thread counts.

    peer_job.py JOB DATA_DIR NUM_FEATURES NUM_NEIGHBORS THREADS

JOB      knn     scikit-learn's KNeighborsClassifier, brute force: fit and predict;
         flat    FAISS's exact IndexFlatL2 on float32 copies: copy, add, search, then the majority
                 vote of the neighbours' labels (ties to the smallest label, as scikit-learn's);
         forest  scikit-learn's RandomForestClassifier with 300 trees: fit alone (no queries).
THREADS  1: BLAS and OpenMP held to one thread; 0: every core this process may use.
"""
import os
import sys

JOB, DATA_DIR, FEATURES, NEIGHBORS, THREADS = (sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]),
                                               int(sys.argv[5]))
THREAD_COUNT = THREADS or len(os.sched_getaffinity(0))
# Read when the libraries load, so before the imports.
for variable in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"):
    os.environ[variable] = str(THREAD_COUNT)
# OpenMP's threads sleep as soon as a loop ends instead of spinning: FAISS calls OpenBLAS's threads
# between its OpenMP loops, and spinning threads of either kind fight over the cores with the other
# kind and with other work on the machine (on all cores of a machine shared with other work, FAISS
# took 212 s instead of 17 s on a million references, scikit-learn's k-NN 2.1 s instead of 0.4 s on
# 10,000).
os.environ["OMP_WAIT_POLICY"] = "PASSIVE"

import time

import numpy as np
from threadpoolctl import threadpool_info, threadpool_limits

WARM_UP_SAMPLES = 200


def knn(X, y, Q):
    from sklearn.neighbors import KNeighborsClassifier
    classifier = KNeighborsClassifier(n_neighbors=NEIGHBORS, algorithm="brute", n_jobs=THREADS or -1)
    return classifier.fit(X, y).predict(Q)


def flat(X, y, Q):
    import faiss
    faiss.omp_set_num_threads(THREAD_COUNT)
    index = faiss.IndexFlatL2(X.shape[1])
    index.add(np.ascontiguousarray(X, dtype=np.float32))
    _, neighbours = index.search(np.ascontiguousarray(Q, dtype=np.float32), NEIGHBORS)
    classes, codes = np.unique(y, return_inverse=True)
    votes = (codes[neighbours][:, :, None] == np.arange(classes.size)).sum(axis=1)
    return classes[votes.argmax(axis=1)]


def forest(X, y, Q):
    from sklearn.ensemble import RandomForestClassifier
    RandomForestClassifier(n_estimators=300, n_jobs=THREADS or -1, random_state=0).fit(X, y)
    return np.empty(Q.shape[0])


def main():
    job = {"knn": knn, "flat": flat, "forest": forest}[JOB]
    # Octave writes F x N column-major: sample after sample, the rows numpy reads as N x F.
    X = np.fromfile(os.path.join(DATA_DIR, "X.bin")).reshape(-1, FEATURES)
    y = np.fromfile(os.path.join(DATA_DIR, "y.bin"))
    Q = np.fromfile(os.path.join(DATA_DIR, "Q.bin")).reshape(-1, FEATURES)
    with threadpool_limits(limits=THREAD_COUNT):
        job(X[:WARM_UP_SAMPLES], y[:WARM_UP_SAMPLES], Q[:WARM_UP_SAMPLES])
        start = time.perf_counter()
        labels = job(X, y, Q)
        seconds = time.perf_counter() - start
        pools = " ".join(f"{pool['internal_api']}:{pool['num_threads']}:{os.path.basename(pool['filepath'])}"
                         for pool in threadpool_info())
    assert labels.shape == (Q.shape[0],)
    print(f"{seconds:.6f} {pools}")


if __name__ == "__main__":
    main()
