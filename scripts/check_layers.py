#!/usr/bin/env python3
"""Keeps the libraries in their one order, bottom to top.

The order is written once, as RAVN5_LAYERS in stock/CMakeLists.txt. A file of
stock/<layer>/ may include, and a layer's CMakeLists may link, only its own
layer and those below it; platform/ and include/platform/ reach no layer of
stock/ at all. Prints every edge against the order and exits 1 when there is
one.

usage: check_layers.py [ROOT]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LINK = re.compile(r'\bstock_([a-z]+)\b')


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def layers_of(root):
    text = read(os.path.join(root, 'stock', 'CMakeLists.txt'))
    m = re.search(r'set\(RAVN5_LAYERS([^)]*)\)', text)
    if not m:
        sys.exit('check_layers: stock/CMakeLists.txt does not set RAVN5_LAYERS')
    return m.group(1).split()


def sources(folder):
    for dirpath, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(('.h', '.cpp', '.inc')):
                yield os.path.join(dirpath, name)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), '..'))
    order = layers_of(root)
    rank = {name: i for i, name in enumerate(order)}
    faults = []

    def check(where, own_rank, target, what):
        if target in rank and rank[target] > own_rank:
            faults.append(f'{where}: {what} {target} (above its layer)')

    # Platform code (rank -1) may reach no layer of stock/.
    folders = [(os.path.join(root, 'platform'), None), (os.path.join(root, 'include'), None)]
    folders += [(os.path.join(root, 'stock', name), name) for name in order]
    for folder, layer in folders:
        if not os.path.isdir(folder):
            continue
        own = rank[layer] if layer else -1
        for path in sources(folder):
            rel = os.path.relpath(path, root)
            for inc in INCLUDE.findall(read(path)):
                if '/' in inc:
                    check(rel, own, inc.split('/')[0], 'includes ' + inc + ' of')
        cmake = os.path.join(folder, 'CMakeLists.txt')
        if layer and os.path.exists(cmake):
            for linked in LINK.findall(read(cmake)):
                check(os.path.relpath(cmake, root), own, linked, 'links stock_' + linked + ' of')
    platform_cmakes = []
    for dirpath, _, files in os.walk(os.path.join(root, 'platform')):
        if 'CMakeLists.txt' in files:
            platform_cmakes.append(os.path.join(dirpath, 'CMakeLists.txt'))
    for cmake in platform_cmakes:
        for linked in LINK.findall(read(cmake)):
            check(os.path.relpath(cmake, root), -1, linked, 'links stock_' + linked + ' of')

    for fault in faults:
        print('layering:', fault)
    if faults:
        print(f'layering: {len(faults)} edge(s) against the order', ' '.join(order))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
