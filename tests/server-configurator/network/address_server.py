"""A public-address service for tests, on 127.0.0.1 only. Prints "PORT n" once it
listens. Paths: /fixture serves the file named by argv[1]; /marker, /twice, /nomarker,
/noend give the texts below; /endless never stops sending."""
import http.server
import sys

TEXTS = {
    "/marker": b"<html><body>Current IP Address: 192.0.2.7</body></html>",
    "/twice": b"<p>Address: 192.0.2.7</p><p>Address: 198.51.100.9</p>",
    "/nomarker": b"<html><body>no address here</body></html>",
    "/noend": b"Current IP Address: 192.0.2.7",
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.end_headers()
        if self.path == "/endless":
            chunk = b"x" * 65536
            try:
                while True:
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError):
                return
        if self.path == "/fixture":
            with open(sys.argv[1], "rb") as f:
                self.wfile.write(f.read())
            return
        self.wfile.write(TEXTS.get(self.path, b""))

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
