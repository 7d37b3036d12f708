"""Held-out accuracy on the development splits (random_state 100 to 104, never the benchmark's 10
to 14) of the accuracy benchmark's sets, for choosing the fit's rules: every set but Letter and
Shuttle (for time) is split as accuracy_bench.py splits it, the peers run on every split, and an
Octave function of this folder, FUNCTION(job_list, results_file) (FUNCTION:A,B for
FUNCTION(job_list, results_file, A, B)), writes one row of held-out
accuracies per split, one column per rule it compares (the first the reference, the fit's
defaults). Printed: every set's accuracies, then per group of sets the mean of each rule, the
number of sets at or above tuned k-NN, and each rule's worst set against the reference and
against tuned k-NN.

usage: python3 development_splits.py REPO_DIR PLUGIN_DIR FUNCTION RULE_NAME...
"""
import json, os, subprocess, sys, tempfile
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import accuracy_bench

SEEDS = [100, 101, 102, 103, 104]
LEFT_OUT = {'LetterRecognition', 'Shuttle'}
GROUPS = [('real of the development', ['real']), ('added real', ['added', 'latest', 'newest']),
          ('tied', ['tied']), ('synthetic', ['synthetic'])]


def main(repo, plugin_dir, function, rules):
    with tempfile.TemporaryDirectory() as scratch:
        # The splits and the peers' accuracies are the same for every comparison of rules: with
        # DEVELOPMENT_SPLITS naming a folder, they are kept there and read back the next time.
        tmp = os.environ.get('DEVELOPMENT_SPLITS', scratch)
        os.makedirs(tmp, exist_ok=True)
        kept = os.path.join(tmp, 'peers.json')
        sets = [s for s in accuracy_bench.data_sets(repo, tmp) if s[0] not in LEFT_OUT]
        peer_accuracy = {tuple(k.split('|')): v for k, v in json.load(open(kept)).items()} if os.path.exists(kept) else {}
        jobs = []
        for s, (name, kind, (X, y)) in enumerate(sets):
            X = np.asarray(X, dtype=float)
            for seed in SEEDS:
                stem = os.path.join(tmp, 'set%d_seed%d' % (s, seed))
                train, test = accuracy_bench.write_split(X, y, seed, stem)
                jobs.append((s, stem))
                if (name, 'tuned k-NN', str(seed)) not in peer_accuracy:
                    labels, _ = accuracy_bench.peers(X[train], y[train], X[test])
                    for peer in labels:
                        peer_accuracy[(name, peer, str(seed))] = float(np.mean(labels[peer] == y[test]))
        json.dump({'|'.join(k): v for k, v in peer_accuracy.items()}, open(kept, 'w'))
        # The jobs go to a few Octave processes at once (DEVELOPMENT_PROCESSES, default 3), each
        # taking every third one, so that large and small sets mix.
        processes = int(os.environ.get('DEVELOPMENT_PROCESSES', '3'))
        name, _, extra = function.partition(':')
        arguments = ''.join(', ' + argument for argument in extra.split(',') if argument)
        running, parts = [], []
        for p in range(processes):
            listing, results = (os.path.join(tmp, '%s%d.%s' % (stem, p, ext)) for stem, ext in [('jobs', 'txt'), ('rules', 'csv')])
            with open(listing, 'w') as f:
                f.write('\n'.join(stem for _, stem in jobs[p::processes]) + '\n')
            running.append(subprocess.Popen(['octave-cli', '--no-history', '--eval',
                "addpath('%s'); addpath('%s'); addpath('%s'); %s('%s', '%s'%s)"
                % (os.path.join(repo, 'Utilities', 'Classifier'), plugin_dir,
                   os.path.join(repo, 'bench', 'accuracy'), name, listing, results, arguments)]))
            parts.append(results)
        if any(process.wait() for process in running):
            sys.exit('an Octave process failed')
        rows = [None] * len(jobs)
        for p, results in enumerate(parts):
            rows[p::processes] = list(np.atleast_2d(np.loadtxt(results, delimiter=',')))
    ours = {}
    for (s, _), row in zip(jobs, rows):
        ours.setdefault(s, []).append(row[:len(rules)])
    table = {}
    print('| set | ' + ' | '.join(rules) + ' | tuned k-NN | best peer |')
    for s, (name, kind, _) in enumerate(sets):
        mine = 100 * np.mean(ours[s], axis=0)
        peer = lambda p: 100 * np.mean([peer_accuracy[(name, p, str(seed))] for seed in SEEDS])
        knn = peer('tuned k-NN')
        best = max(peer(p) for p in ['tuned k-NN', 'RBF SVM', 'random forest'])
        table[s] = (kind, mine, knn, best)
        print('| %s | ' % name + ' | '.join('%.2f' % a for a in mine) + ' | %.2f | %.2f |' % (knn, best))
    for group, kinds in GROUPS:
        members = [s for s in table if table[s][0] in kinds]
        if not members:
            continue
        mine = np.array([table[s][1] for s in members])
        knn = np.array([table[s][2] for s in members])
        best = np.array([table[s][3] for s in members])
        print('\n%s (%d sets): tuned k-NN %.2f, best peer %.2f' % (group, len(members), knn.mean(), best.mean()))
        for r, rule in enumerate(rules):
            change, behind = mine[:, r] - mine[:, 0], mine[:, r] - knn
            print('  %-40s %.2f  at or above k-NN %2d  worst vs %s %+.2f (%s)  worst vs k-NN %+.2f (%s)'
                  % (rule, mine[:, r].mean(), (behind >= 0).sum(), rules[0], change.min(),
                     sets[members[change.argmin()]][0], behind.min(), sets[members[behind.argmin()]][0]))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
