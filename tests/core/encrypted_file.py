"""A second, independent implementation of Quorvel's encrypted files and folder names,
written in plain Python for the tests: it reads the files the program writes, writes
files for the program to read (including damaged and odd ones), and enciphers folder
names.

    read FILE PASSWORD OUT          decrypt FILE into OUT, print a JSON report
    write FILE PASSWORD IN NAMEHEX CRCHEX [LENGTH [NAMELEN]]
                                    encrypt IN into FILE with the raw name bytes and
                                    CRC bytes given (LENGTH and NAMELEN override the
                                    length field and the name length byte)
    name PASSWORD NAME              print the enciphered folder name
"""
import hashlib, json, os, struct, sys, zlib

DELTA = 0x9E3779B9
M32 = 0xFFFFFFFF
BLOCK = 128
LIMIT = 4294967296


def file_key(password):
    digest = hashlib.sha256(password.encode("utf-8")).digest() if password else b""
    cut = digest.split(b"\0", 1)[0]
    return hashlib.md5(cut).digest()


def mx(z, y, s, key, p, e):
    return ((((z >> 5) ^ (y << 2) & M32) + ((y >> 3) ^ (z << 4) & M32)) ^ ((s ^ y) + (key[(p & 3) ^ e] ^ z))) & M32


def xxtea_encrypt(v, key):
    n = len(v)
    z, s = v[n - 1], 0
    for _ in range(11):
        s = (s + DELTA) & M32
        e = (s >> 2) & 3
        for p in range(n):
            y = v[(p + 1) % n]
            v[p] = (v[p] + mx(z, y, s, key, p, e)) & M32
            z = v[p]


def xxtea_decrypt(v, key):
    n = len(v)
    s = (DELTA * 11) & M32
    y = v[0]
    while s:
        e = (s >> 2) & 3
        for p in range(n - 1, -1, -1):
            z = v[p - 1]
            v[p] = (v[p] - mx(z, y, s, key, p, e)) & M32
            y = v[p]
        s = (s - DELTA) & M32


class Cipher:
    def __init__(self, key, iv):
        self.key = list(struct.unpack("<4I", key))
        mask = bytes(b ^ key[i % 16] for i, b in enumerate(iv))
        self.mask = struct.unpack("<32I", mask)

    def encrypt(self, block):
        v = [w ^ m for w, m in zip(struct.unpack("<32I", block), self.mask)]
        xxtea_encrypt(v, self.key)
        return struct.pack("<32I", *v)

    def decrypt(self, block):
        v = list(struct.unpack("<32I", block))
        xxtea_decrypt(v, self.key)
        return struct.pack("<32I", *(w ^ m for w, m in zip(v, self.mask)))


def read(path, password, out_path):
    data = open(path, "rb").read()
    report = {"file_size": len(data)}
    if len(data) < 3 * BLOCK:
        report["error"] = "short"
        return report
    cipher = Cipher(file_key(password), data[:BLOCK])
    h1 = cipher.decrypt(data[BLOCK:2 * BLOCK])
    h2 = cipher.decrypt(data[2 * BLOCK:3 * BLOCK])
    length = struct.unpack("<Q", h1[:8])[0]
    name_len = h1[10]
    words = struct.unpack("<32I", h2)
    report.update(length=length, name_len=name_len, flags=[h1[8], h1[9], words[0], words[5]],
                  crc_words=list(words[1:5]))
    if length > LIMIT + 10 or name_len > 117:
        report["error"] = "bad header"
        return report
    report["name_hex"] = h1[11:11 + name_len].hex()
    blocks = -(-length // BLOCK)
    body = data[3 * BLOCK:(3 + blocks) * BLOCK]
    if len(body) < blocks * BLOCK:
        report["error"] = "short data"
        return report
    plain = b"".join(cipher.decrypt(body[i:i + BLOCK]) for i in range(0, len(body), BLOCK))[:length]
    open(out_path, "wb").write(plain)
    stored = bytes(w & 0xFF for w in words[1:5])
    report["crc_hex"] = stored.hex()
    report["crc_ok"] = stored == bytes(4) or stored == struct.pack(">I", zlib.crc32(plain))
    report["trailing"] = len(data) - (3 + blocks) * BLOCK
    return report


def write(path, password, in_path, name, crc, length=None, name_len=None):
    plain = open(in_path, "rb").read()
    iv = os.urandom(BLOCK)
    cipher = Cipher(file_key(password), iv)
    h1 = bytearray(os.urandom(BLOCK))
    h1[0:8] = struct.pack("<Q", len(plain) if length is None else length)
    h1[8:11] = bytes([1, 0, len(name) if name_len is None else name_len])
    h1[11:11 + len(name)] = name
    assert len(h1) == BLOCK, "name too long for the header"
    h2 = bytearray(os.urandom(BLOCK))
    h2[0:24] = struct.pack("<6I", 1, crc[0], crc[1], crc[2], crc[3], 0)
    out = [iv, cipher.encrypt(bytes(h1)), cipher.encrypt(bytes(h2))]
    for i in range(0, len(plain), BLOCK):
        chunk = plain[i:i + BLOCK]
        out.append(cipher.encrypt(chunk + os.urandom(BLOCK - len(chunk))))
    open(path, "wb").write(b"".join(out))


ALPHABET = "hmDIJFo1aT8t6+jlXNu7OydveLVC5P324wSGcRYkZ9MHEbB0r!AfxKQigWsnqUzp"
NAME_IV = hashlib.sha512(b"Quorvel folder-name IV").digest()


def rc4_pass(data, key):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out, i, j = bytearray(), 0, 0
    for b in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        z = s[(s[i] + s[j]) % 256]
        out.append(b if (z == b and b < 0x80) else b ^ z)
    return bytes(out)


def vmpc_pass(data, key):
    p, s = list(range(256)), 0
    for source, steps in ((key, 768), (NAME_IV, 769)):
        for m in range(steps):
            x = m % 256
            s = p[(s + p[x] + source[m % len(source)]) % 256]
            p[x], p[s] = p[s], p[x]
    out, x = bytearray(), 0
    for b in data:
        s = p[(s + p[x]) % 256]
        o = p[(p[p[s]] + 1) % 256]
        p[x], p[s] = p[s], p[x]
        x = (x + 1) % 256
        out.append(b ^ o)
    return bytes(out)


def encrypt_name(password, name):
    key = hashlib.sha256(password.encode("utf-8")).digest().split(b"\0", 1)[0] if password else b""
    if not key:
        return name
    t = vmpc_pass(rc4_pass((name + "~X1").encode("utf-8"), key)[::-1], key)
    chars = []
    for i in range(0, len(t), 3):
        g = t[i:i + 3]
        b0, b1, b2 = (g + b"\0\0")[:3]
        idx = [b0 >> 2, ((b0 & 3) << 4) | (b1 >> 4), ((b1 & 15) << 2) | (b2 >> 6), b2 & 63]
        chars += [ALPHABET[k] for k in idx[:len(g) + 1]] + ["~"] * (3 - len(g))
    return "{" + "".join(chars) + "}"


if __name__ == "__main__":
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "read":
        print(json.dumps(read(args[0], args[1], args[2]), sort_keys=True))
    elif cmd == "write":
        write(args[0], args[1], args[2], bytes.fromhex(args[3]), bytes.fromhex(args[4]),
              *(int(a) for a in args[5:7]))
    elif cmd == "name":
        sys.stdout.write(encrypt_name(args[0], args[1]))
    else:
        sys.exit("unknown command " + cmd)
