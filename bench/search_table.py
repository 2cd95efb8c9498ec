#!/usr/bin/env python3
# Turns the JSON of search_bench (--benchmark_out=FILE --benchmark_out_format=json)
# into a table: per corpus and query class, for each engine its time with its
# result size, and the ratios peer time / ours (the FTS5 ratio against its faster
# database). One file: the median and minimum of its interleaved repetitions.
# Several files (separate runs): each run's median, and the best of those
# medians is the time the ratios use (the min of the runs).
import collections
import json
import statistics
import sys

files = sys.argv[1:]
runs = collections.defaultdict(list)  # name -> per file, the repetition times
sizes = {}
for n, f in enumerate(files):
    for b in json.load(open(f))['benchmarks']:
        if b.get('run_type') != 'iteration':
            continue
        name = b['run_name']
        per = runs[name]
        while len(per) <= n:
            per.append([])
        per[n].append(float('nan') if b.get('error_occurred') else b['real_time'])
        sizes[name] = b.get('hits', b.get('rows', b.get('docs', 0)))
rows = collections.OrderedDict()
for name, per in sorted(runs.items()):
    _, corpus, cls, engine = name.split('/')
    medians = [statistics.median(t) for t in per if t]
    if len(files) == 1:
        rows.setdefault((corpus, cls), {})[engine] = (medians[0], min(per[0]), sizes[name], None)
    else:
        rows.setdefault((corpus, cls), {})[engine] = (min(medians), max(medians), sizes[name], medians)
if len(files) == 1:
    print('| corpus | class | ours µs (median/min, hits) | FTS5 µs | FTS5 prefix µs | Xapian µs | FTS5/ours | Xapian/ours |')
else:
    print('| corpus | class | ours µs (best/worst run median, hits) | FTS5 µs | FTS5 prefix µs | Xapian µs | FTS5/ours | Xapian/ours |')
print('|---|---|---|---|---|---|---|---|')
for (corpus, cls), e in rows.items():
    def cell(v):
        if not v:
            return '-'
        return '%.1f/%.1f' % v[:2] if cls == 'open' else '%.1f/%.1f (%d)' % v[:3]
    ours, fts = e.get('ours'), [v[0] for v in (e.get('fts5'), e.get('fts5-prefix')) if v]
    x = e.get('xapian')
    print('| %s | %s | %s | %s | %s | %s | %.2f | %.2f |' % (corpus, cls, cell(ours), cell(e.get('fts5')),
          cell(e.get('fts5-prefix')), cell(x), min(fts) / ours[0], x[0] / ours[0]))
