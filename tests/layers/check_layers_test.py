#!/usr/bin/env python3
"""Runs scripts/check_layers.py over small trees made here: a clean one
passes, and each kind of edge against the order is reported and fails."""
import os
import subprocess
import sys
import tempfile

SCRIPT = sys.argv[1]


def make_tree(root, files):
    base = {
        'stock/CMakeLists.txt': 'set(RAVN5_LAYERS core marketdata kline)\n',
        'stock/core/Config.h': '#include "win/CString.h"\n#include "platform/Frame.h"\n',
        'stock/marketdata/Data.h': '#include "core/Config.h"\n',
        'stock/marketdata/CMakeLists.txt': 'ravn5_folder_library(stock_marketdata DEPS stock_core)\n',
        'stock/kline/View.cpp': '#include "marketdata/Data.h"\n#include "kline/View.h"\n',
        'platform/win/CString.h': '#include <string>\n',
    }
    base.update(files)
    for rel, text in base.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)


def run(files):
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, files)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


failures = []
code, out = run({})
if code != 0:
    failures.append('clean tree refused: ' + out)

cases = [
    ('include upwards', {'stock/core/Bad.cpp': '#include "marketdata/Data.h"\n'}, 'stock/core/Bad.cpp'),
    ('link upwards', {'stock/marketdata/CMakeLists.txt': 'ravn5_folder_library(stock_marketdata DEPS stock_kline)\n'},
     'stock/marketdata/CMakeLists.txt'),
    ('platform reaching a layer', {'platform/win/Bad.cpp': '#include "core/Config.h"\n'}, 'platform/win/Bad.cpp'),
]
for name, files, where in cases:
    code, out = run(files)
    if code != 1 or where not in out:
        failures.append(f'{name}: exit {code}, output: {out!r}')

for failure in failures:
    print('FAIL', failure)
sys.exit(1 if failures else 0)
