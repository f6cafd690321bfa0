"""A loopback FTP server for the attachment tests.

Usage: ftp_server.py PORT USER PASSWORD HOME [START]

Serves HOME (the root "/" clients see) on 127.0.0.1:PORT for one user.
With START the login begins in that folder below the root instead of "/",
as on servers whose users land in a home folder.  Prints "ready" once it
listens; stops on SIGTERM.
"""
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    port, user, password, home = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    start = sys.argv[5] if len(sys.argv) > 5 else ""
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, home, perm="elradfmwMT")

    class Handler(FTPHandler):
        def on_login(self, username):
            if start:
                os.makedirs(os.path.join(home, start), exist_ok=True)
                self.fs.cwd = "/" + start

    Handler.authorizer = authorizer
    Handler.permit_foreign_addresses = False
    # A refused login answers at once (the tests refuse on purpose).
    Handler.auth_failed_timeout = 0.05
    server = FTPServer(("127.0.0.1", port), Handler)
    signal.signal(signal.SIGTERM, lambda *_: server.close_all())
    print("ready", flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
