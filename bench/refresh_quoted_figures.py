"""Rewrites the blocks of the documents that quote benchmark results, each from the section of a
results file that make bench (or make bench-accuracy) wrote, so that one run refreshes every
figure they quote and none is copied by hand. In a document a block reads

    <!-- make bench: NAME -->
    ...the section's text, rewritten by every run...
    <!-- end -->

and BLOCKS below says which section each name quotes. A block that a document should hold and
does not, a name that BLOCKS does not know, an unended block and a missing section are errors,
so a quote cannot silently go stale.

usage: python3 refresh_quoted_figures.py [--check] [REPO_DIR]
  --check  change nothing; fail, naming them, if blocks differ from their sections
"""
import os, re, sys

# document -> block name -> (results file, heading of the section it quotes); paths from the top
# of the source tree.
BLOCKS = {
    'README.md': {
        'machine': ('bench/results.md', 'Benchmark results'),
        'whole job': ('bench/results.md', 'The whole job against scikit-learn and FAISS'),
    },
    'USAGE.md': {
        'fit cost': ('bench/results.md', 'Octave: the fit against one classification call'),
        'shards': ('bench/results.md', 'Octave: a reference set split over the servers (Shards)'),
        'memory': ('bench/results.md', "Octave: a reference set too large for one server's memory"),
    },
    'bench/README.md': {
        'accuracy': ('bench/accuracy/results.md', 'Held-out accuracy'),
    },
}

MARKER = re.compile(r'^<!-- make bench: (.+?) -->$')
END = '<!-- end -->'
HEADING = re.compile(r'^#+ (.*?)\s*$')


class QuoteError(Exception):
    pass


def section(text, heading, source):
    """The lines under a heading, up to the next heading of any level, without blank edges."""
    lines = text.split('\n')
    starts = [i for i, line in enumerate(lines) if HEADING.match(line) and HEADING.match(line).group(1) == heading]
    if len(starts) != 1:
        raise QuoteError('%s: %d sections headed "%s", expected one' % (source, len(starts), heading))
    body = []
    for line in lines[starts[0] + 1:]:
        if HEADING.match(line):
            break
        body.append(line)
    while body and not body[0].strip():
        body.pop(0)
    while body and not body[-1].strip():
        body.pop()
    if not body:
        raise QuoteError('%s: the section "%s" is empty' % (source, heading))
    return body


def refreshed(text, sections, document):
    """The document's text with every block's lines replaced by its section's; sections maps each
    block name the document must hold to the lines it quotes."""
    lines = text.split('\n')
    out, seen, i = [], [], 0
    while i < len(lines):
        found = MARKER.match(lines[i])
        if lines[i] == END:
            raise QuoteError('%s:%d: %s without a block before it' % (document, i + 1, END))
        if not found:
            out.append(lines[i])
            i += 1
            continue
        name = found.group(1)
        if name not in sections:
            raise QuoteError('%s:%d: no block named "%s" is known (known: %s)'
                             % (document, i + 1, name, ', '.join(sorted(sections))))
        if name in seen:
            raise QuoteError('%s:%d: the block "%s" a second time' % (document, i + 1, name))
        end = i + 1
        while end < len(lines) and lines[end] != END:
            if MARKER.match(lines[end]):
                raise QuoteError('%s:%d: the block "%s" has no %s before the next block'
                                 % (document, i + 1, name, END))
            end += 1
        if end == len(lines):
            raise QuoteError('%s:%d: the block "%s" has no %s' % (document, i + 1, name, END))
        seen.append(name)
        out += [lines[i]] + sections[name] + [END]
        i = end + 1
    missing = [name for name in sections if name not in seen]
    if missing:
        raise QuoteError('%s: no block for %s (a line "<!-- make bench: NAME -->" and a line "%s")'
                         % (document, ', '.join('"%s"' % name for name in missing), END))
    return '\n'.join(out)


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def main(argv):
    check = '--check' in argv
    rest = [a for a in argv if a != '--check']
    repo = rest[0] if rest else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    # Every document is checked before any is written, so an error leaves them all as they were.
    stale = {}
    try:
        for document, blocks in BLOCKS.items():
            sections = {name: section(read(os.path.join(repo, source)), heading, source)
                        for name, (source, heading) in blocks.items()}
            old = read(os.path.join(repo, document))
            new = refreshed(old, sections, document)
            if new != old:
                stale[document] = new
    except (QuoteError, OSError) as error:
        print('refresh_quoted_figures: %s' % error, file=sys.stderr)
        return 2
    if check and stale:
        print('refresh_quoted_figures: blocks differ from the results they quote in %s; run make bench '
              '(or bench/refresh_quoted_figures.py after a run) instead of editing them'
              % ', '.join(stale), file=sys.stderr)
        return 1
    for document, text in stale.items():
        with open(os.path.join(repo, document), 'w', encoding='utf-8') as f:
            f.write(text)
        print('refreshed the quoted figures in %s' % document)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
