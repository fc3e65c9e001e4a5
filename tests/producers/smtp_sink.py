"""A mail server that keeps what it is sent: each message a list manager hands it over SMTP
on localhost is written, as received (dot-stuffing undone), into a directory of its own.
Enough of SMTP for mlmmj-send; no relaying, no authentication.
"""

import os
import socketserver
import threading


class SmtpSink:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0
        self.lock = threading.Lock()
        sink = self

        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                sink.serve(self.rfile, self.wfile)

        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def serve(self, rfile, wfile):
        def reply(line):
            wfile.write(line.encode("ascii") + b"\r\n")
            wfile.flush()

        reply("220 localhost sink")
        while True:
            line = rfile.readline()
            if not line:
                return
            verb = line[:4].upper()
            if verb in (b"HELO", b"EHLO"):
                reply("250 localhost")
            elif verb == b"DATA":
                reply("354 go on")
                self.keep(self.read_data(rfile))
                reply("250 kept")
            elif verb == b"QUIT":
                reply("221 bye")
                return
            else:
                reply("250 OK")

    @staticmethod
    def read_data(rfile):
        lines = []
        while True:
            line = rfile.readline()
            if not line or line in (b".\r\n", b".\n"):
                return b"".join(lines)
            lines.append(line[1:] if line.startswith(b".") else line)

    def keep(self, data):
        with self.lock:
            self.count += 1
            name = "%03d.eml" % self.count
        with open(os.path.join(self.directory, name), "wb") as out:
            out.write(data)

    def close(self):
        self.server.shutdown()
        self.server.server_close()

