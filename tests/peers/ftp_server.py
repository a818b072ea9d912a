#!/usr/bin/python3
# The data server for the tests: pyftpdlib on 127.0.0.1, one account over a
# temporary root, optionally FTPS (explicit AUTH TLS offered), a read-only
# folder, and files whose retrieval breaks off half-way.
#
#   ftp_server.py ROOT PORT USER PASSWORD LOG [--tls CERT KEY]
#                 [--readonly FOLDER] [--drop PREFIX]
#
# PORT 0 picks a free port. The port is printed on stdout ("PORT n") once
# the server listens. LOG receives one line per event (connect, login,
# command).
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, FileProducer
from pyftpdlib.servers import FTPServer

if len(sys.argv) == 3 and sys.argv[1] == "--make-cert":
    # A self-signed certificate for 127.0.0.1 (the test's CA file too).
    from OpenSSL import crypto

    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(-3600)
    cert.gmtime_adj_notAfter(86400)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.add_extensions([
        crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1"),
        crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE"),
    ])
    cert.sign(key, "sha256")
    with open(os.path.join(sys.argv[2], "cert.pem"), "wb") as f:
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    with open(os.path.join(sys.argv[2], "key.pem"), "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
    sys.exit(0)

p = argparse.ArgumentParser()
p.add_argument("root")
p.add_argument("port", type=int)
p.add_argument("user")
p.add_argument("password")
p.add_argument("log")
p.add_argument("--tls", nargs=2)
p.add_argument("--readonly", action="append", default=[])
p.add_argument("--drop", default="")
a = p.parse_args()

logging.basicConfig(filename=a.log, level=logging.DEBUG, format="%(message)s")

auth = DummyAuthorizer()
auth.add_user(a.user, a.password, a.root, perm="elradfmwMT")
for folder in a.readonly:
    os.makedirs(os.path.join(a.root, folder), exist_ok=True)
    auth.override_perm(a.user, os.path.join(a.root, folder), perm="elr", recursive=True)

base = FTPHandler
if a.tls:
    from pyftpdlib.handlers import TLS_FTPHandler

    base = TLS_FTPHandler


class DroppingProducer(FileProducer):
    """Sends the first half of the file, then closes the whole session."""

    def __init__(self, file, type, handler):
        super().__init__(file, type)
        self.handler = handler
        self.sent = False

    def more(self):
        if self.sent:
            self.handler.close()
            return b""
        self.sent = True
        data = self.file.read()
        return data[: max(1, len(data) // 2)]


class Handler(base):
    def ftp_RETR(self, file):
        if a.drop and os.path.basename(file).startswith(a.drop):
            fd = self.run_as_current_user(self.fs.open, file, "rb")
            self.push_dtp_data(DroppingProducer(fd, self._current_type, self), isproducer=True, file=fd, cmd="RETR")
            return file
        return super().ftp_RETR(file)


Handler.authorizer = auth
# The dropping producer needs the data sent through it, not by sendfile().
Handler.use_sendfile = False
Handler.passive_ports = None
Handler.permit_foreign_addresses = False
if a.tls:
    Handler.certfile = a.tls[0]
    Handler.keyfile = a.tls[1]

    # libcurl starts the data connection's handshake before the transfer
    # command; pyftpdlib would take that early byte for a hang-up.
    from pyftpdlib.handlers import TLS_DTPHandler

    class DTP(TLS_DTPHandler):
        def readable(self):
            if getattr(self, "_ssl_accepting", False):
                return True
            return super().readable()

    Handler.dtp_handler = DTP
    Handler.tls_control_required = False
    Handler.tls_data_required = False

server = FTPServer(("127.0.0.1", a.port), Handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever(handle_exit=True)
