#!/usr/bin/python3
"""Prints deb822 entries of type deb-src for every binary package source this machine
has configured (same addresses, suites, components and keyring), read from
/etc/apt/sources.list and /etc/apt/sources.list.d/*.list and *.sources."""
import glob
import sys

ROOT = '/etc/apt'


def one_line_entries(path):
    """Entries of the one-line format: deb [opt=val ...] uri suite [component ...]."""
    for raw in open(path, encoding='utf-8', errors='replace'):
        words = raw.split('#', 1)[0].split()
        if not words or words[0] != 'deb':
            continue
        words = words[1:]
        options = {}
        if words and words[0].startswith('['):
            text = ' '.join(words)
            inside, _, rest = text[1:].partition(']')
            for opt in inside.split():
                key, _, value = opt.partition('=')
                options[key.lower()] = value
            words = rest.split()
        if len(words) < 2:
            continue
        entry = {'URIs': words[0], 'Suites': words[1]}
        if len(words) > 2:
            entry['Components'] = ' '.join(words[2:])
        if 'signed-by' in options:
            entry['Signed-By'] = options['signed-by']
        yield entry


def deb822_entries(path):
    """Stanzas of the deb822 format whose Types include deb and that are enabled."""
    stanzas, fields, key = [], {}, None
    for raw in open(path, encoding='utf-8', errors='replace').read().splitlines() + ['']:
        if raw.startswith('#'):
            continue
        if not raw.strip():
            if fields:
                stanzas.append(fields)
            fields, key = {}, None
        elif raw[0] in ' \t' and key:
            fields[key] += '\n' + raw
        else:
            key, _, value = raw.partition(':')
            key = key.strip()
            fields[key] = value.strip()
    for fields in stanzas:
        if 'deb' not in fields.get('Types', '').split():
            continue
        if fields.get('Enabled', 'yes').lower() == 'no':
            continue
        entry = {k: fields[k] for k in ('URIs', 'Suites', 'Components', 'Signed-By') if k in fields}
        if 'URIs' in entry and 'Suites' in entry:
            yield entry


def main():
    entries = []
    paths = [ROOT + '/sources.list'] + sorted(glob.glob(ROOT + '/sources.list.d/*.list'))
    for path in paths:
        try:
            entries += one_line_entries(path)
        except OSError:
            pass
    for path in sorted(glob.glob(ROOT + '/sources.list.d/*.sources')):
        try:
            entries += deb822_entries(path)
        except OSError:
            pass
    out = []
    for entry in entries:
        out.append('Types: deb-src\n' + ''.join('%s: %s\n' % kv for kv in entry.items()))
    sys.stdout.write('\n'.join(out))


if __name__ == '__main__':
    main()
