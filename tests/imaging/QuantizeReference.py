#!/usr/bin/python3
"""Reference model of the palette builders and the ditherer, written plainly in Python
apart from the library's code: a dictionary tree for the colour tree, linked dicts for
the octree and a whole-image error array (instead of two alternating rows) for the
error diffusion.

    QuantizeReference.py PIXELS WIDTH HEIGHT STRIDE BUILDER WANTED KIND LIMIT FLAGS

BUILDER is tree, octree or none (then a 256-entry palette follows in the file PIXELS
after height x stride bytes, 4 bytes an entry, and WANTED entries of it are used).
Prints the palette entries the builder wrote (WANTED for the tree, one a colour for
the octree, '-' for none) as hex of their first three bytes, a space, the colour
count, a space and the indices row by row as hex; 'error 17' when the octree cannot
reach WANTED colours."""
import sys


def pixel_rows(data, width, height, stride, size):
    return [[tuple(data[y * stride + x * size:y * stride + x * size + size]) for x in range(width)]
            for y in range(height)]


def colour_tree(rows, wanted, flags):
    wanted = min(wanted, 256)
    nodes = {}  # (level, index) -> [sum0, sum1, sum2, count, weight, mask]

    def node(level, index):
        return nodes.setdefault((level, index), [0, 0, 0, 0, 0, 0])

    for row in rows:
        for p in row:
            if flags & 4 and p[3] < 8:
                continue
            index = 0
            for k in range(7, 2, -1):
                index = index * 8 + ((p[0] >> k) & 1) * 4 + ((p[1] >> k) & 1) * 2 + ((p[2] >> k) & 1)
            leaf = node(5, index)
            for c in range(3):
                leaf[c] += p[c]
            leaf[3] += 1
    heap = [None]
    for index in range(32768):
        leaf = nodes.get((5, index))
        if not leaf:
            continue
        heap.append((5, index))
        leaf[4] = leaf[3]
        for level in range(4, -1, -1):
            up = 5 - level
            ancestor = node(level, index >> (3 * up))
            ancestor[4] += leaf[3]
            ancestor[5] |= 1 << ((index >> (3 * (up - 1))) & 7)

    def weight(i):
        return nodes[heap[i]][4]

    def sift(i):
        n = len(heap) - 1
        while 2 * i <= n:
            child = 2 * i
            if child + 1 <= n and weight(child + 1) < weight(child):
                child += 1
            if not weight(child) < weight(i):
                return
            heap[i], heap[child] = heap[child], heap[i]
            i = child

    for i in range(len(heap) - 1, 0, -1):
        sift(i)
    while len(heap) - 1 > wanted:
        level, index = heap[1]
        child = nodes[(level, index)]
        parent = node(level - 1, index >> 3)
        if parent[3] > 0:
            last = heap.pop()
            if len(heap) > 1:
                heap[1] = last
        else:
            heap[1] = (level - 1, index >> 3)
        for c in range(4):
            parent[c] += child[c]
        parent[5] &= ~(1 << (index & 7))
        sift(1)
    colours = []

    def number(level, index):
        n = nodes.get((level, index))
        if not n:
            return
        if level < 5:
            for c in range(7, -1, -1):
                if n[5] >> c & 1:
                    number(level + 1, index * 8 + c)
        if n[3] > 0:
            colours.append([(n[c] + n[3] // 2) // n[3] for c in range(3)])

    number(0, 0)
    palette = []
    for i in range(wanted):
        ch = colours[i] if i < len(colours) else [0, 0, 0]
        palette.append(bytes(ch) + b'\0' if flags & 1 else bytes(ch[::-1]) + b'\0')
    return palette, len(heap) - 1


def octree(rows, wanted, flags):
    a_byte = 2 if flags & 1 else 0
    reducible = [[] for _ in range(8)]
    leaves = [0]

    def new_node(level):
        n = {'leaf': level == 8, 'count': 0, 'sums': [0, 0, 0], 'children': {}}
        if level == 8:
            leaves[0] += 1
        else:
            reducible[level].append(n)
        return n

    root = None
    for row in rows:
        for p in row:
            a, b, c = p[a_byte], p[1], p[2 - a_byte]
            if root is None:
                root = new_node(0)
            n, level = root, 0
            while not n['leaf']:
                shift = 7 - level
                i = ((a >> shift) & 1) * 4 + ((b >> shift) & 1) * 2 + ((c >> shift) & 1)
                if i not in n['children']:
                    n['children'][i] = new_node(level + 1)
                n, level = n['children'][i], level + 1
            n['count'] += 1
            for k, v in enumerate((a, b, c)):
                n['sums'][k] += v
            while leaves[0] > wanted:
                deepest = [lv for lv in range(7, -1, -1) if reducible[lv]]
                if not deepest:
                    break
                m = reducible[deepest[0]].pop()
                for child in m['children'].values():
                    m['count'] += child['count']
                    for k in range(3):
                        m['sums'][k] += child['sums'][k]
                leaves[0] -= len(m['children']) - 1
                m['children'] = {}
                m['leaf'] = True
    if leaves[0] > wanted:
        return None, 17
    palette = []

    def emit(n):
        if n['leaf']:
            a, b, c = (s // n['count'] for s in n['sums'])
            palette.append(bytes([c, b, a, 0]))
            return
        for i in range(8):
            if i in n['children']:
                emit(n['children'][i])

    emit(root)
    return palette, len(palette)


def dither(rows, palette, count, kind, limit, flags):
    height, width = len(rows), len(rows[0])
    arrays = [[e[c] if flags & 1 else e[2 - c] for e in palette[:count]] for c in range(3)]
    err = [[[0, 0, 0] for _ in range(width + 2)] for _ in range(height + 1)]  # column x at x + 1
    cache = {}
    out = [[0] * width for _ in range(height)]
    for y in range(height):
        d = 1 if y % 2 == 0 else -1
        for x in (range(width) if d == 1 else range(width - 1, -1, -1)):
            e_sum = err[y][x + 1]
            q = []
            for c in range(3):
                v = rows[y][x][c] + ((e_sum[c] + 8) >> 4 if kind else e_sum[c] >> 1)
                q.append(min(255, max(0, v)))
            cell = (q[0] >> 3, q[1] >> 3, q[2] >> 3)
            if cell not in cache:
                best = min(range(count), key=lambda i: (sum((arrays[c][i] - q[c]) ** 2 for c in range(3)), i))
                cache[cell] = best
            index = cache[cell]
            out[y][x] = index
            for c in range(3):
                e = max(-limit, min(limit, q[c] - arrays[c][index]))
                if kind:
                    spread = ((y, x + d, 7), (y + 1, x, 5), (y + 1, x - d, 3), (y + 1, x + d, 1))
                else:
                    spread = ((y, x + d, 1), (y + 1, x, 1))
                for ty, tx, w in spread:
                    if 0 <= tx < width:
                        err[ty][tx + 1][c] += w * e
    return out


def main():
    path, width, height, stride, builder, wanted, kind, limit, flags = sys.argv[1:]
    width, height, stride, wanted, kind, limit, flags = map(int, (width, height, stride, wanted, kind, limit, flags))
    data = open(path, 'rb').read()
    build_size = 4 if flags & 6 else 3
    if builder == 'tree':
        wanted = min(wanted, 256)
        palette, count = colour_tree(pixel_rows(data, width, height, stride, build_size), wanted, flags)
    elif builder == 'octree':
        palette, count = octree(pixel_rows(data, width, height, stride, 4 if flags & 2 else 3), wanted, flags)
        if palette is None:
            print('error 17')
            return
        palette += [bytes(4)] * (wanted - count)  # the caller's zeroed entries
    else:
        table = data[height * stride:]
        palette, count = [table[4 * i:4 * i + 4] for i in range(256)], wanted
    indices = dither(pixel_rows(data, width, height, stride, 4 if flags & 2 else 3), palette, wanted, kind, limit,
                     flags)
    written = palette[:count] if builder == 'octree' else palette[:wanted] if builder == 'tree' else []
    print(b''.join(bytes(e[:3]) for e in written).hex() or '-', count,
          bytes(i for row in indices for i in row).hex())


main()
