#!/usr/bin/python3
"""Loopback server that runs Linux tools for tests running under Wine.

Request: u32 length, then NUL-terminated fields: token, working folder, stdin file
(may be empty), then argv. Reply: i32 exit code, u32 length + stdout, u32 length + stderr.
Only callers that know the per-run token are served; argv is executed without a shell.
"""
import argparse, os, socket, struct, subprocess, threading


def recv_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise ConnectionError("short request")
        data += chunk
    return data


def serve(conn, token):
    with conn:
        (length,) = struct.unpack("<I", recv_exact(conn, 4))
        if length > 1 << 20:
            return
        fields = recv_exact(conn, length).split(b"\0")[:-1]
        if len(fields) < 4 or fields[0].decode() != token:
            return
        cwd = fields[1].decode() or None
        stdin_path = fields[2].decode()
        argv = [f.decode() for f in fields[3:]]
        try:
            stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
            proc = subprocess.run(argv, cwd=cwd, stdin=stdin, capture_output=True, timeout=1800)
            rc, out, err = proc.returncode, proc.stdout, proc.stderr
        except Exception as exc:  # report, never crash the server
            rc, out, err = 127, b"", str(exc).encode()
        conn.sendall(struct.pack("<iI", rc, len(out)) + out + struct.pack("<I", len(err)) + err)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--token", required=True)
    ap.add_argument("--port-file", required=True)
    args = ap.parse_args()
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.bind(("127.0.0.1", 0))
    srv.listen(16)
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(srv.getsockname()[1]))
    os.replace(args.port_file + ".tmp", args.port_file)
    while True:
        conn, _ = srv.accept()
        threading.Thread(target=serve, args=(conn, args.token), daemon=True).start()


if __name__ == "__main__":
    main()
