#!/usr/bin/env python3
"""A stand-in for the maker's feedback server on 127.0.0.1, one scenario a run.

Usage: feedback_server.py SCENARIO [CERT KEY]
Prints "port N" when it listens, then, after the one request it serves, one JSON line with the
request's method, path, headers and body. With CERT and KEY it speaks TLS.
"""
import http.server
import json
import socket
import ssl
import sys
import time

SCENARIOS = {
    "ref": (200, b'{"received": true, "ref": "A1-B2"}'),
    "long_ref": (200, b'{"received": true, "ref": "ABCDEFGHIJ1234567"}'),
    "blank_ref": (200, b'{"received": true, "ref": "A1 B2"}'),
    "rate_limited": (429, b'{"error": {"code": "rate_limited"}}'),
    "too_large": (413, b'{"error": {"code": "too_large"}}'),
    "disabled": (503, b'{"error": {"code": "feedback_disabled"}}'),
    "not_json_503": (503, b"<html>Service Unavailable</html>"),
    "received_false": (200, b'{"received": false}'),
    "received_text": (200, b'{"received": "yes"}'),
    "redirect": (302, b""),
    "over_cap": (200, b'{"received": true, "pad": "' + b"x" * (1 << 20) + b'"}'),
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        record = {
            "method": "POST",
            "path": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
        }
        scenario = self.server.scenario
        if scenario == "stall":
            print(json.dumps(record), flush=True)
            time.sleep(10)
            return
        if scenario == "cut_short":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b'{"received": true}')
            self.wfile.flush()
            self.close_connection = True
            print(json.dumps(record), flush=True)
            return
        status, answer = SCENARIOS[scenario]
        self.send_response(status)
        if status == 302:
            self.send_header("Location", "/v1/elsewhere")
        if scenario == "rate_limited":
            self.send_header("Retry-After", "120")
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        try:
            self.wfile.write(answer)
        except (BrokenPipeError, ConnectionResetError):
            pass
        print(json.dumps(record), flush=True)

    def log_message(self, *args):
        pass


def main():
    scenario = sys.argv[1]
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    server.scenario = scenario
    if len(sys.argv) == 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port %d" % server.server_address[1], flush=True)
    # Serve until the client side closes our standard input (the test ends).
    server.timeout = 0.2
    import select
    while True:
        server.handle_request()
        ready, _, _ = select.select([sys.stdin], [], [], 0)
        if ready and not sys.stdin.buffer.read1(1):
            break


if __name__ == "__main__":
    main()
