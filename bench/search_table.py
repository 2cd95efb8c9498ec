#!/usr/bin/env python3
# Turns the JSON of search_bench (--benchmark_out=FILE --benchmark_out_format=json)
# into a table: per corpus and query class, the median and minimum of the
# interleaved repetitions for each engine with its result size, and the ratios
# peer time / ours (the FTS5 ratio against its faster database).
import collections
import json
import statistics
import sys

runs = collections.defaultdict(list)
sizes = {}
for f in sys.argv[1:]:
    for b in json.load(open(f))['benchmarks']:
        if b.get('run_type') != 'iteration':
            continue
        name = b['run_name']
        runs[name].append(float('nan') if b.get('error_occurred') else b['real_time'])
        sizes[name] = b.get('hits', b.get('rows', b.get('docs', 0)))
rows = collections.OrderedDict()
for name, t in sorted(runs.items()):
    _, corpus, cls, engine = name.split('/')
    rows.setdefault((corpus, cls), {})[engine] = (statistics.median(t), min(t), sizes[name])
print('| corpus | class | ours µs (median/min, hits) | FTS5 µs | FTS5 prefix µs | Xapian µs | FTS5/ours | Xapian/ours |')
print('|---|---|---|---|---|---|---|---|')
for (corpus, cls), e in rows.items():
    def cell(v):
        if not v:
            return '-'
        return '%.1f/%.1f' % v[:2] if cls == 'open' else '%.1f/%.1f (%d)' % v
    ours, fts = e.get('ours'), [v[0] for v in (e.get('fts5'), e.get('fts5-prefix')) if v]
    x = e.get('xapian')
    print('| %s | %s | %s | %s | %s | %s | %.2f | %.2f |' % (corpus, cls, cell(ours), cell(e.get('fts5')),
          cell(e.get('fts5-prefix')), cell(x), min(fts) / ours[0], x[0] / ours[0]))
