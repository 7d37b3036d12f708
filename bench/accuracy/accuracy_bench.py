"""Held-out accuracy of the fitted local Gaussian classifier against the peers a user would try.

Every data set gets the same random stratified 70/30 splits for every classifier. Ours runs in
Octave (accuracy_of_fits.m): local_gaussian_fit with its defaults, with local priors, without the
averaging of settings, without it and the feature weights, and without those and shrinkage (the
fit as it was before all three of the defaults' newer choices), each fit's and prediction's time
beside. The peers, scikit-learn on features
standardised by the training part: k-NN with k (1 to 50) tuned by leave-one-out on the training
part (ties to the larger k), an RBF SVC and a random forest of 300 trees, both at their defaults.

usage: python3 accuracy_bench.py REPO_DIR PLUGIN_DIR RESULTS_FILE
"""
import glob, os, subprocess, sys, tempfile, time
import numpy as np
from sklearn import datasets
from sklearn.ensemble import RandomForestClassifier
from sklearn.model_selection import StratifiedShuffleSplit
from sklearn.neighbors import KNeighborsClassifier
from sklearn.preprocessing import StandardScaler
from sklearn.svm import SVC

SEEDS = [10, 11, 12, 13, 14]
# The rows of means, each over the sets of some kinds: 'real' the real sets of the development,
# 'added' those added after the defaults were fixed, 'latest' those added after the normal scores
# were chosen (on the development splits of the others), 'newest' those added after the principal
# axes were chosen; the last two no choice has seen. 'tied' are the small rounded sets made from
# real ones for the development (tied_sets.R), in no mean but their own.
MEAN_GROUPS = [('real sets of the development', ['real']), ('real sets added since', ['added']),
               ('real sets added after the normal scores', ['latest']),
               ('real sets added after the principal axes', ['newest']),
               ('all real sets', ['real', 'added', 'latest', 'newest']), ('synthetic sets', ['synthetic']),
               ('all sets', ['real', 'added', 'latest', 'newest', 'synthetic']),
               ('small rounded sets of the development', ['tied'])]
REAL = MEAN_GROUPS[4][1]
# The groups of the table against the peers: every kind of set on its own.
KIND_GROUPS = [(group, kinds[0]) for group, kinds in MEAN_GROUPS if len(kinds) == 1]
# The fit with its defaults, and with its newer choices turned off one after the other.
OURS = ['local Gaussian', 'with local priors', 'without principal axes', 'without normal scores',
        'without averaging', 'without averaging or weights', 'without any']
# Debian's octave-statistics keeps its data sets in a folder named after its version.
STATISTICS_DATA = sorted(glob.glob('/usr/share/octave/packages/statistics-*/datasets'))[-1:]


def bundled(repo, name):
    table = np.loadtxt(os.path.join(repo, 'data', name), delimiter=',', skiprows=1, dtype=str)
    return table[:, :-1].astype(float), np.unique(table[:, -1], return_inverse=True)[1]


def octave_dataset(name, tmp):
    """carbig (origin: USA, Japan, Europe from 7 numbers) and arrhythmia (features without gaps,
    classes of 9 or more samples), from Octave's statistics package, exported through Octave."""
    out = os.path.join(tmp, name + '.csv')
    script = {
        'carbig': "load('%s/carbig.mat'); F = [MPG Cylinders Displacement Horsepower Weight Acceleration "
                  "Model_Year]; o = cellstr(Origin); y = 3 * ones(numel(o), 1); y(strcmp(strtrim(o), 'USA')) = 1; "
                  "y(strcmp(strtrim(o), 'Japan')) = 2; ok = all(isfinite(F), 2); dlmwrite('%s', [F(ok, :) y(ok)]);",
        'arrhythmia': "load('%s/arrhythmia.mat'); X = X(:, all(isfinite(X), 1)); dlmwrite('%s', [X Y]);",
    }[name] % (STATISTICS_DATA[0], out)
    subprocess.run(['octave-cli', '--no-history', '--eval', script], check=True)
    table = np.loadtxt(out, delimiter=',')
    X, y = table[:, :-1], table[:, -1].astype(int)
    if name == 'arrhythmia':
        keep = np.isin(y, [c for c in np.unique(y) if (y == c).sum() >= 9])
        X, y = X[keep], y[keep]
    return X, np.unique(y, return_inverse=True)[1]


def r_package_sets(repo, tmp, script='r_package_sets.R'):
    """The real classification sets of R packages, exported by r_package_sets.R: those of mlbench
    (kind 'real', the sets of development), those added after the defaults were fixed (kind
    'added'), those added after the normal scores (kind 'latest') and those added after the
    principal axes (kind 'newest'); or by tied_sets.R, the small coarsely rounded sets (kind
    'tied')."""
    listing = subprocess.run(['Rscript', os.path.join(repo, 'bench', 'accuracy', script), tmp],
                             check=True, capture_output=True, text=True).stdout.split('\n')
    sets = []
    for line in listing:
        if line.strip():
            name, group = line.split()[0], line.split()[4]
            table = np.loadtxt(os.path.join(tmp, name + '.csv'), delimiter=',')
            kind = 'real' if group == 'development' else group
            sets.append((name, kind, (table[:, :-1], table[:, -1].astype(int))))
    return sets


def synthetic(kind, seed):
    if kind == 'classification':
        return datasets.make_classification(n_samples=600, n_features=20, n_informative=6, n_redundant=4,
                                            n_classes=3, flip_y=0.05, random_state=seed)
    if kind == 'moons':
        return datasets.make_moons(n_samples=500, noise=0.3, random_state=seed)
    if kind == 'circles':
        return datasets.make_circles(n_samples=500, noise=0.2, factor=0.5, random_state=seed)
    if kind == 'hastie':
        X, y = datasets.make_hastie_10_2(n_samples=600, random_state=seed)
        return X, (y > 0).astype(int)
    # A linear boundary among 8 noisy features, where global models do best.
    r = np.random.RandomState(seed)
    X = r.randn(700, 8)
    return X, (X @ r.randn(8) + 1.5 * r.randn(700) > 0).astype(int)


def data_sets(repo, tmp):
    sets = [('iris.csv', 'real', bundled(repo, 'iris.csv')),
            ('wine_data.csv', 'real', bundled(repo, 'wine_data.csv'))]
    for name, load in [('breast cancer', datasets.load_breast_cancer), ('digits', datasets.load_digits)]:
        d = load()
        sets.append((name, 'real', (d.data, d.target)))
    for name in ['carbig', 'arrhythmia']:
        sets.append((name, 'real', octave_dataset(name, tmp)))
    sets += r_package_sets(repo, tmp)
    sets += r_package_sets(repo, tmp, 'tied_sets.R')
    for kind in ['classification', 'moons', 'circles', 'hastie', 'noisy linear']:
        for seed in [1, 2]:
            sets.append(('%s %d' % (kind, seed), 'synthetic', synthetic(kind.split()[0], seed)))
    return sets


def tuned_knn(X_train, y_train, X_test):
    """k from 1 to 50 by leave-one-out on the training part, ties to the larger k."""
    order = KNeighborsClassifier(51).fit(X_train, y_train).kneighbors(X_train, 51, return_distance=False)
    # Drop each sample from its own list (it is first unless another sample sits on it).
    lists = np.array([[j for j in row if j != i][:50] for i, row in enumerate(order)])
    classes = y_train.max() + 1
    votes = np.zeros((len(y_train), classes))
    best, best_k = -1, 1
    for k in range(1, 51):
        votes[np.arange(len(y_train)), y_train[lists[:, k - 1]]] += 1
        correct = (votes.argmax(1) == y_train).sum()
        if correct >= best:
            best, best_k = correct, k
    return KNeighborsClassifier(best_k).fit(X_train, y_train).predict(X_test)


def peers(X_train, y_train, X_test):
    """Each peer's labels of X_test, and the SVM's and the forest's fit times (s): the SVM fits
    on one core (it has no other way), the forest on every core, as ours does (its trees are
    the same on any number of cores)."""
    scaler = StandardScaler().fit(X_train)
    Z_train, Z_test = scaler.transform(X_train), scaler.transform(X_test)
    labels, seconds = {'tuned k-NN': tuned_knn(Z_train, y_train, Z_test)}, {}
    for name, peer in [('RBF SVM', SVC()), ('random forest', RandomForestClassifier(300, random_state=0, n_jobs=-1))]:
        started = time.perf_counter()
        peer.fit(Z_train, y_train)
        seconds[name] = time.perf_counter() - started
        labels[name] = peer.predict(Z_test)
    return labels, seconds


def write_split(X, y, seed, stem):
    """The stratified 70/30 split of seed, written as stem_train.csv and stem_test.csv (features
    then the label, one sample a row, every double exactly); returns the two row sets."""
    train, test = next(StratifiedShuffleSplit(1, test_size=0.3, random_state=seed).split(X, y))
    for part, rows in [('train', train), ('test', test)]:
        np.savetxt(stem + '_' + part + '.csv', np.column_stack([X[rows], y[rows]]), delimiter=',', fmt='%.17g')
    return train, test


def main(repo, plugin_dir, results_file):
    started = time.time()
    with tempfile.TemporaryDirectory() as tmp:
        sets = data_sets(repo, tmp)
        jobs, accuracy, peer_seconds = [], {}, {}
        for s, (name, kind, (X, y)) in enumerate(sets):
            X = np.asarray(X, dtype=float)
            for seed in SEEDS:
                stem = os.path.join(tmp, 'set%d_seed%d' % (s, seed))
                train, test = write_split(X, y, seed, stem)
                jobs.append(stem)
                labels, seconds = peers(X[train], y[train], X[test])
                for peer in labels:
                    accuracy.setdefault((name, peer), []).append(np.mean(labels[peer] == y[test]))
                for peer in seconds:
                    peer_seconds.setdefault((name, peer), []).append(seconds[peer])
        listing = os.path.join(tmp, 'jobs.txt')
        with open(listing, 'w') as f:
            f.write('\n'.join(jobs) + '\n')
        ours = os.path.join(tmp, 'ours.csv')
        subprocess.run(['octave-cli', '--no-history', '--eval',
                        "addpath('%s'); addpath('%s'); addpath('%s'); accuracy_of_fits('%s', '%s')"
                        % (os.path.join(repo, 'Utilities', 'Classifier'), plugin_dir,
                           os.path.join(repo, 'bench', 'accuracy'), listing, ours)], check=True)
        rows = np.atleast_2d(np.loadtxt(ours, delimiter=','))
    fits = {}
    for j, stem in enumerate(jobs):
        name = sets[int(os.path.basename(stem).split('_')[0][3:])][0]
        for column, label in enumerate(OURS):
            accuracy.setdefault((name, label), []).append(rows[j, column])
        fits.setdefault(name, []).append(rows[j, len(OURS):])
    write_table(sets, accuracy, fits, peer_seconds, results_file, time.time() - started)


def write_table(sets, accuracy, fits, peer_seconds, results_file, seconds):
    methods = OURS + ['tuned k-NN', 'RBF SVM', 'random forest']
    lines = ['| data set | samples | features | classes | ' + ' | '.join(methods) +
             ' | best peer | chosen k/floor/shrinkage, /n if on normal scores, /a if on principal axes, /w if '
             'weighted, *S settings averaged, /p if the fit with local priors chose them (per split) | fit time, '
             'defaults / without principal axes | fit time, defaults / without averaging or weights | '
             'fit time, defaults / without any | fit time, with local priors / defaults | predict time, '
             'defaults / without averaging |',
             '|---|---:|---:|---:|' + '---:|' * (len(methods) + 1) + '---|---:|---:|---:|---:|---:|']
    means = {group: {m: [] for m in methods + ['best peer']} for group, _ in MEAN_GROUPS}
    for name, kind, (X, y) in sets:
        row = {m: 100 * np.mean(accuracy[(name, m)]) for m in methods}
        row['best peer'] = max(row['tuned k-NN'], row['RBF SVM'], row['random forest'])
        for group, kinds in MEAN_GROUPS:
            if kind in kinds:
                for m in row:
                    means[group][m].append(row[m])
        f = np.array(fits[name])
        chosen = ' '.join('%d/%g/%g' % tuple(c[:3]) + ('/n' if c[6] else '') + ('/a' if c[7] else '') +
                          ('/w' if c[3] else '') + '*%d' % c[4] + ('/p' if c[5] else '') for c in f)
        n = len(OURS)
        fit, predict = f[:, 8:8 + n], f[:, 8 + n:8 + 2 * n]
        lines.append('| %s | %d | %d | %d | ' % (name, len(y), np.asarray(X).shape[1], len(np.unique(y))) +
                     ' | '.join('%.2f' % row[m] for m in methods + ['best peer']) +
                     ' | %s | %.2f | %.2f | %.2f | %.2f | %.2f |' % (chosen, np.median(fit[:, 0] / fit[:, 2]),
                                                                np.median(fit[:, 0] / fit[:, 5]),
                                                                np.median(fit[:, 0] / fit[:, 6]),
                                                                np.median(fit[:, 1] / fit[:, 0]),
                                                                np.median(predict[:, 0] / predict[:, 4])))
    for group, _ in MEAN_GROUPS:
        lines.append('| **mean, %s (%d)** | | | | ' % (group, len(means[group]['best peer'])) +
                     ' | '.join('%.2f' % np.mean(means[group][m]) for m in methods + ['best peer']) + ' | | | | | | |')
    at_or_above = [kind for name, kind, _ in sets
                   if 100 * np.mean(accuracy[(name, 'local Gaussian')]) >= 100 * np.mean(accuracy[(name, 'tuned k-NN')])]
    against = against_peers(sets, accuracy, fits, peer_seconds)
    load = open('/proc/loadavg').read().split()[:3]
    text = ['# Held-out accuracy', '',
            'Mean held-out accuracy (%%) over %d random stratified 70/30 splits (scikit-learn\'s '
            'StratifiedShuffleSplit, random_state %s), the same splits for every classifier; written by '
            '`bench/accuracy/run_accuracy.sh` on %s in %.0f s, load average %s. '
            '`local Gaussian`: local_gaussian_fit and local_gaussian_predict with their defaults; '
            '`with local priors`: the fit with \'LocalPriors\' true; `without principal axes`: the fit with '
            '\'PrincipalAxes\' false; `without normal scores`: with \'NormalScores\' false too; `without '
            'averaging`: with \'AverageWithin\' 0 too (the chosen setting alone predicts); `without averaging '
            'or weights`: with \'FeatureWeights\' false too; `without any`: with \'Shrinkage\' 0 too, the '
            'defaults before all five. The time columns are the medians over '
            'the splits of the ratios of the fits\' and the predictions\' times (runs in rotating order).' % (len(SEEDS), ', '.join(map(str, SEEDS)), time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime()),
                                     seconds, ' '.join(load)),
            '', '\n'.join(lines), '',
            'At or above tuned k-NN on %d of %d sets (%d of the %d real ones, %d of the %d small rounded ones).'
            % (len(at_or_above), len(sets), sum(kind in REAL for kind in at_or_above),
               sum(kind in REAL for _, kind, _ in sets), sum(kind == 'tied' for kind in at_or_above),
               sum(kind == 'tied' for _, kind, _ in sets)), '',
            'Against the peers, set by set: the held-out accuracy of the defaults minus that of tuned k-NN '
            'and minus that of the best peer of the set (points), and the medians over the splits of the fit '
            'times (s) of the defaults (every core), of the random forest (every core) and of the RBF SVM (one '
            'core, as it fits), all timed in the same run on a machine that may be shared; closing each group, '
            'its worst set of each column (the largest fit time, the largest ratio to the forest\'s).', '',
            '\n'.join(against), '']
    open(results_file, 'w').write('\n'.join(text))
    print('\n'.join(text))


def against_peers(sets, accuracy, fits, peer_seconds):
    """The lines of the table against the peers: per group, its sets, then the worst of each column."""
    lines = ['| group | data set | - tuned k-NN | - best peer | fit s, defaults | fit s, random forest | '
             'fit s, RBF SVM | defaults / forest |', '|---|---|---:|---:|---:|---:|---:|---:|']
    for group, kind in KIND_GROUPS:
        rows = []
        for name, set_kind, _ in sets:
            if set_kind != kind:
                continue
            mean = {m: 100 * np.mean(accuracy[(name, m)]) for m in ['local Gaussian', 'tuned k-NN', 'RBF SVM',
                                                                    'random forest']}
            ours = np.median(np.array(fits[name])[:, 8])
            forest, svm = (np.median(peer_seconds[(name, peer)]) for peer in ['random forest', 'RBF SVM'])
            rows.append((name, mean['local Gaussian'] - mean['tuned k-NN'],
                         mean['local Gaussian'] - max(mean['tuned k-NN'], mean['RBF SVM'], mean['random forest']),
                         ours, forest, svm, ours / forest))
        for name, *values in rows:
            lines.append('| %s | %s | %+.2f | %+.2f | %.3f | %.3f | %.3f | %.2f |' % ((group, name) + tuple(values)))
        worst = lambda column, pick: pick(rows, key=lambda row: row[column])
        cells = ['%+.2f (%s)' % (worst(c, min)[c], worst(c, min)[0]) for c in (1, 2)] + \
                ['%.3f (%s)' % (worst(c, max)[c], worst(c, max)[0]) for c in (3, 4, 5)] + \
                ['%.2f (%s)' % (worst(6, max)[6], worst(6, max)[0])]
        lines.append('| **%s, worst** | | %s |' % (group, ' | '.join(cells)))
    return lines


if __name__ == '__main__':
    main(*sys.argv[1:4])
