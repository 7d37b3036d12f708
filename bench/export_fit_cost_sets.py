"""Writes the larger data sets of the fit-cost table (scikit-learn's breast cancer and digits,
arrhythmia from Octave's statistics package, as the accuracy benchmark takes them) into a folder,
in read_labelled_csv's form with a header of counts.

usage: python3 export_fit_cost_sets.py FOLDER
"""
import os, sys
import numpy as np
from sklearn import datasets

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'accuracy'))
from accuracy_bench import octave_dataset


def write_counts_csv(path, X, y):
    classes = np.unique(y)
    header = '%d,%d,' % X.shape + ','.join('class_%d' % c for c in range(len(classes)))
    rows = np.column_stack([X, np.searchsorted(classes, y)])
    np.savetxt(path, rows, delimiter=',', fmt=['%.17g'] * X.shape[1] + ['%d'], header=header, comments='')


def main(folder):
    for name, load in [('breast_cancer', datasets.load_breast_cancer), ('digits', datasets.load_digits)]:
        d = load()
        write_counts_csv(os.path.join(folder, name + '.csv'), d.data, d.target)
    write_counts_csv(os.path.join(folder, 'arrhythmia.csv'), *octave_dataset('arrhythmia', folder))


if __name__ == '__main__':
    main(sys.argv[1])
