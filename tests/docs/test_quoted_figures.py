"""bench/refresh_quoted_figures.py: blocks are replaced by their sections, and every way a quote
could go stale unnoticed (a missing, unknown, doubled or unended block, a missing section) is an
error.

usage: python3 test_quoted_figures.py SOURCE_DIR
"""
import os, shutil, sys, tempfile, unittest

sys.path.insert(0, os.path.join(sys.argv.pop(1), 'bench'))
import refresh_quoted_figures as quoted

RESULTS = '\n'.join(['## Results', '', 'Machine: M, load 1.0.', '', '### Job', '', '| a | b |', '|---|---|',
                     '| 1 | 2 |', '', '### Other', 'x'])
JOB = ['| a | b |', '|---|---|', '| 1 | 2 |']


def doc(*lines):
    return '\n'.join(lines)


class Section(unittest.TestCase):
    def test_lines_up_to_the_next_heading(self):
        for heading, body in [('Results', ['Machine: M, load 1.0.']), ('Job', JOB), ('Other', ['x'])]:
            self.assertEqual(quoted.section(RESULTS, heading, 'r.md'), body, heading)

    def test_missing_doubled_or_empty_sections_are_errors(self):
        for text, heading, message in [(RESULTS, 'Jobs', '0 sections'), (RESULTS, 'Jo', '0 sections'),
                                       (RESULTS + '\n### Job\ny', 'Job', '2 sections'),
                                       ('# Empty\n\n# Next\nz', 'Empty', 'empty')]:
            with self.assertRaisesRegex(quoted.QuoteError, message):
                quoted.section(text, heading, 'r.md')


class Refreshed(unittest.TestCase):
    sections = {'job': JOB, 'machine': ['Machine: M.']}

    def test_blocks_are_replaced_and_the_rest_kept(self):
        old = doc('# Title', 'before', '<!-- make bench: job -->', '| old | row |', 'stale 3.14', '<!-- end -->',
                  'between', '<!-- make bench: machine -->', '<!-- end -->', 'after')
        new = doc('# Title', 'before', '<!-- make bench: job -->', *JOB, '<!-- end -->',
                  'between', '<!-- make bench: machine -->', 'Machine: M.', '<!-- end -->', 'after')
        self.assertEqual(quoted.refreshed(old, self.sections, 'd.md'), new)
        self.assertEqual(quoted.refreshed(new, self.sections, 'd.md'), new)

    def test_every_way_a_quote_could_go_stale_is_an_error(self):
        job = ['<!-- make bench: job -->', 'x', '<!-- end -->']
        machine = ['<!-- make bench: machine -->', '<!-- end -->']
        for name, lines, message in [
                ('a block missing', job, 'no block for "machine"'),
                ('no blocks at all', ['text'], 'no block for "job", "machine"'),
                ('a marker misspelt', job + ['<!-- make bench: machines -->', '<!-- end -->'], 'no block named "machines"'),
                ('a block twice', job + machine + job, 'the block "job" a second time'),
                ('no end', machine + ['<!-- make bench: job -->', 'x'], 'block "job" has no <!-- end -->$'),
                ('no end before the next block', ['<!-- make bench: job -->'] + machine, 'before the next block'),
                ('an end alone', job + machine + ['<!-- end -->'], 'without a block')]:
            with self.assertRaisesRegex(quoted.QuoteError, message, msg=name):
                quoted.refreshed(doc(*lines), self.sections, 'd.md')


class Main(unittest.TestCase):
    """The whole script on a small tree: it rewrites stale blocks, --check fails on them and
    changes nothing, and an error, in any document, leaves every document as it was."""

    def setUp(self):
        self.repo = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.repo)
        self.blocks = quoted.BLOCKS
        quoted.BLOCKS = {'docs/d.md': {'job': ('out/results.md', 'Job')}}
        self.addCleanup(setattr, quoted, 'BLOCKS', self.blocks)
        os.makedirs(os.path.join(self.repo, 'docs'))
        os.makedirs(os.path.join(self.repo, 'out'))
        self.write('out/results.md', RESULTS)
        self.stale = doc('text', '<!-- make bench: job -->', 'old 2.71', '<!-- end -->', '')
        self.write('docs/d.md', self.stale)

    def write(self, name, text):
        with open(os.path.join(self.repo, name), 'w') as f:
            f.write(text)

    def document(self):
        with open(os.path.join(self.repo, 'docs/d.md')) as f:
            return f.read()

    def test_check_fails_on_stale_blocks_and_changes_nothing(self):
        self.assertEqual(quoted.main(['--check', self.repo]), 1)
        self.assertEqual(self.document(), self.stale)

    def test_a_run_rewrites_them_and_check_then_passes(self):
        self.assertEqual(quoted.main([self.repo]), 0)
        self.assertEqual(self.document(), doc('text', '<!-- make bench: job -->', *JOB, '<!-- end -->', ''))
        self.assertEqual(quoted.main(['--check', self.repo]), 0)

    def test_an_error_leaves_the_documents_alone(self):
        quoted.BLOCKS['docs/e.md'] = {'job': ('out/results.md', 'Job')}
        self.write('docs/e.md', 'a document that lost its block\n')
        self.assertEqual(quoted.main([self.repo]), 2)
        self.assertEqual(self.document(), self.stale)
        del quoted.BLOCKS['docs/e.md']
        for results in ['## Results\nno job here', None]:
            if results is None:
                os.remove(os.path.join(self.repo, 'out/results.md'))
            else:
                self.write('out/results.md', results)
            self.assertEqual(quoted.main([self.repo]), 2)
            self.assertEqual(self.document(), self.stale)


if __name__ == '__main__':
    unittest.main(verbosity=2)
