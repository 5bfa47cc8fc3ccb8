#!/usr/bin/env python3
"""A mail server on 127.0.0.1 for tests: accepts one login (when asked for one),
writes every message it receives as a JSON line to a file, and prints its port.

It can offer STARTTLS (--starttls CERT KEY), speak TLS from the first byte
(--tls CERT KEY), or neither while still offering a login in the clear, as a
careless or hostile server would. With --wire FILE, everything the client sends
is written to FILE as it crossed the network, so a test can show what an
eavesdropper would have read."""
import argparse
import asyncio
import json
import socket
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, path):
        self.path = path

    async def handle_DATA(self, server, session, envelope):
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "data": envelope.content.decode("utf-8", "replace"),
            "login": (session.auth_data.login.decode()
                      if isinstance(session.auth_data, LoginPassword) else None),
        }
        with open(self.path, "a", encoding="utf-8") as out:
            out.write(json.dumps(record) + "\n")
        return "250 Message accepted"


async def relay(reader, writer, wire):
    """Copies one direction of a connection, recording it when `wire` is a file."""
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            if wire is not None:
                wire.write(data)
                wire.flush()
            writer.write(data)
            await writer.drain()
    except (ConnectionError, ssl.SSLError):
        pass
    finally:
        writer.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--user")
    # The password comes in a file, never on the command line.
    parser.add_argument("--password-file")
    parser.add_argument("--starttls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--wire")
    args = parser.parse_args()

    password = b""
    if args.password_file:
        with open(args.password_file, "rb") as source:
            password = source.read().rstrip(b"\n")

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == (args.user or "").encode()
              and auth_data.password == password)
        # A refusal not "handled" makes the server answer 535 itself.
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    context = None
    pair = args.starttls or args.tls
    if pair:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(pair[0], pair[1])

    def factory():
        # A login is offered before TLS too: the client alone must keep its
        # password off a plain connection.
        return SMTP(Recorder(args.out), hostname="localhost",
                    authenticator=authenticate if args.user else None,
                    auth_required=bool(args.user), auth_require_tls=False,
                    tls_context=context if args.starttls else None)

    loop = asyncio.new_event_loop()
    inner = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=0, ssl=context if args.tls else None))
    inner_port = inner.sockets[0].getsockname()[1]
    wire = open(args.wire, "ab") if args.wire else None

    async def connect(client_reader, client_writer):
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", inner_port)
        await asyncio.gather(relay(client_reader, server_writer, wire),
                             relay(server_reader, client_writer, None))

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    sock.listen(5)
    outer = loop.run_until_complete(asyncio.start_server(connect, sock=sock))
    print("PORT %d" % sock.getsockname()[1], flush=True)
    try:
        loop.run_forever()
    finally:
        outer.close()
        inner.close()


if __name__ == "__main__":
    main()
