"""HTTPS server for the update checker's tests.

Usage: update_server.py <folder> <cert.pem> <key.pem>
Writes the port it listens on (127.0.0.1) to <folder>/port. For every request it reads
<folder>/routes.json, a map from path to a route:
  {"status": 200, "file": "name in folder", "delay": seconds,
   "cut_after": bytes (announce the whole length, send only this many, then close),
   "location": "address for a redirect"}
and appends the path to <folder>/requests.log.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time

folder, cert, key = sys.argv[1:4]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(os.path.join(folder, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        try:
            with open(os.path.join(folder, "routes.json")) as f:
                route = json.load(f).get(self.path)
        except (OSError, ValueError):
            route = None
        if route is None:
            self.send_error(404)
            return
        time.sleep(route.get("delay", 0))
        body = b""
        if "file" in route:
            with open(os.path.join(folder, route["file"]), "rb") as f:
                body = f.read()
        self.send_response(route.get("status", 200))
        if "location" in route:
            self.send_header("Location", route["location"])
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body[: route.get("cut_after", len(body))])
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass
        if "cut_after" in route:
            self.close_connection = True


def exit_with_parent(parent):
    # A test that dies must not leave its server behind.
    while os.getppid() == parent:
        time.sleep(0.25)
    os._exit(0)


threading.Thread(target=exit_with_parent, args=(os.getppid(),), daemon=True).start()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)

port_file = os.path.join(folder, "port")
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(port_file + ".tmp", port_file)
server.serve_forever()
