"""The documents' counts of plug-ins ("five MEX plug-ins") against the plug-in table,
cmake/plugins.json, and the README's table of plug-ins against the table's names: a plug-in joined
or dropped in the table fails here until the prose follows.

usage: python3 test_plugin_counts.py SOURCE_DIR
"""
import json, os, re, sys

DOCUMENTS = ['README.md', 'USAGE.md', 'CONTRIBUTING.md', 'NEWS.md', 'bench/README.md', 'packaging/DESCRIPTION.in',
             'packaging/INSTALL-matlab.txt.in']
WORDS = ['one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten', 'eleven', 'twelve']
# A count of all the plug-ins: the number, at most "MEX" or "compiled", then plug-ins or plugins
# (or the plug-in entries, as the layout counts them). A count of some ("the three specified plug-ins")
# puts its own word between.
COUNT = re.compile(r'\b(%s|\d+)\s+(?:(?:MEX|compiled)\s+)?plug-?in(?:s\b|s\'|\s+entries)' % '|'.join(WORDS), re.I)


def counts_in(text):
    """Every count of all the plug-ins in text, as (number, line number)."""
    found = []
    for match in COUNT.finditer(text):
        word = match.group(1).lower()
        number = int(word) if word.isdigit() else WORDS.index(word) + 1
        found.append((number, text.count('\n', 0, match.start()) + 1))
    return found


def table_names(readme):
    """The plug-ins that the README's table of plug-ins names, one per row."""
    rows = re.findall(r'^\| `(\w+)` \| `', readme, re.M)
    return rows


def main(source_dir):
    with open(os.path.join(source_dir, 'cmake', 'plugins.json')) as f:
        names = [row['name'] for row in json.load(f)['plugins']]
    problems = []
    checked = 0
    for document in DOCUMENTS:
        with open(os.path.join(source_dir, document)) as f:
            text = f.read()
        for number, line in counts_in(text):
            checked += 1
            if number != len(names):
                problems.append('%s:%d counts %d plug-ins; cmake/plugins.json has %d' %
                                (document, line, number, len(names)))
    with open(os.path.join(source_dir, 'README.md')) as f:
        listed = table_names(f.read())
    if sorted(listed) != sorted(names):
        problems.append("README.md's table of plug-ins names %s; cmake/plugins.json %s" %
                        (', '.join(listed), ', '.join(names)))
    if checked == 0:
        problems.append('no count of the plug-ins found in %s' % ', '.join(DOCUMENTS))
    for problem in problems:
        print(problem, file=sys.stderr)
    if not problems:
        print('%d counts of the %d plug-ins agree with cmake/plugins.json, and the README names them all' %
              (checked, len(names)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
