#!/usr/bin/python3
"""A mail server for the mail tests: accepts SMTP on loopback and keeps
every message it accepts as two files in FOLDER: <n>.eml (the bytes
received) and <n>.json (what Python's own mail parser reads from them:
envelope, decoded headers, each part's headers and decoded bytes as hex).

  smtp_sink.py FOLDER PORT [--refuse ADDRESS]... [--reject-data]
               [--starttls CERT KEY | --implicit-tls CERT KEY]
               [--login USER PASSWORD]

--refuse makes the server refuse that recipient (550); --reject-data
refuses every message after its data (554); --starttls requires STARTTLS
before mail, --implicit-tls speaks TLS from the first byte; --login
requires AUTH with that user and password.  Stops on SIGTERM.
"""
import argparse
import email
import email.header
import email.policy
import json
import os
import signal
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def decoded_header(value):
    if value is None:
        return None
    return str(email.header.make_header(email.header.decode_header(value)))


def summary(raw, envelope):
    message = email.message_from_bytes(raw, policy=email.policy.compat32)
    parts = []
    for part in message.walk():
        if part.is_multipart():
            continue
        parts.append({
            "content_type": part.get_content_type(),
            "charset": part.get_content_charset(),
            "encoding": part.get("Content-Transfer-Encoding"),
            "disposition": part.get("Content-Disposition"),
            "filename": part.get_filename(),
            "hex": (part.get_payload(decode=True) or b"").hex(),
        })
    return {
        "mail_from": envelope.mail_from,
        "rcpt_tos": envelope.rcpt_tos,
        "content_type": message.get_content_type(),
        "headers": {name: decoded_header(value) for name, value in message.items()},
        "raw_headers": [[name, value] for name, value in message.items()],
        "parts": parts,
    }


class Sink:
    def __init__(self, folder, refused, reject_data):
        self.folder = folder
        self.refused = {address.lower() for address in refused}
        self.reject_data = reject_data
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.reject_data:
            return "554 5.6.0 Message rejected"
        raw = envelope.original_content or envelope.content
        with self.lock:
            self.count += 1
            name = os.path.join(self.folder, "%04d" % self.count)
        # Written under a temporary name first: a reader never sees half a file.
        with open(name + ".eml.tmp", "wb") as out:
            out.write(raw)
        with open(name + ".json.tmp", "w", encoding="utf-8") as out:
            json.dump(summary(raw, envelope), out)
        os.rename(name + ".eml.tmp", name + ".eml")
        os.rename(name + ".json.tmp", name + ".json")
        return "250 Message accepted for delivery"


def server_context(cert, key):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("port", type=int)
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--reject-data", action="store_true")
    parser.add_argument("--starttls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--implicit-tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--login", nargs=2, metavar=("USER", "PASSWORD"))
    args = parser.parse_args()
    options = {}
    implicit = None
    if args.starttls:
        options["tls_context"] = server_context(*args.starttls)
        options["require_starttls"] = True
    if args.implicit_tls:
        implicit = server_context(*args.implicit_tls)
    if args.login:
        user, password = (value.encode() for value in args.login)

        def authenticate(server, session, envelope, mechanism, data):
            ok = isinstance(data, LoginPassword) and data.login == user and data.password == password
            return AuthResult(success=ok)

        options["authenticator"] = authenticate
        options["auth_required"] = True
        options["auth_require_tls"] = False
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    controller = Controller(Sink(args.folder, args.refuse, args.reject_data),
                            hostname="127.0.0.1", port=args.port, ssl_context=implicit,
                            **options)
    controller.start()
    try:
        stop.wait()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
