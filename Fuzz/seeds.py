#!/usr/bin/env python3
"""Writes the seeds of the fuzzers into corpus/NAME, the same ones every time.

The folders also hold files that this does not write: inputs that once broke something, and signatures
(code-signature/cms-*), which take a key to make.
"""

import io
import warnings
import zipfile
from pathlib import Path

corpus = Path(__file__).resolve().parent / "corpus"


def write(target, seeds):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, content in seeds.items():
        (folder / name).write_bytes(content if isinstance(content, bytes) else content.encode())


def text(content):
    """A text after its length, as FuzzInput::bytes reads it."""
    content = content if isinstance(content, bytes) else content.encode()
    assert len(content) < 256
    return bytes([len(content)]) + content


key = "0123456789abcdef" * 4

write("text", {
    "plain": "\x02hello world",
    "empty": "\x00",
    "emoji-with-modifiers": "\x01\U0001F469\u200D\U0001F469\u200D\U0001F467\U0001F44D\U0001F3FD\u2764\uFE0F",
    "flags": "\x02\U0001F1E8\U0001F1ED\U0001F1E8\U0001F1ED\U0001F1E8",
    "direction-changes": "\x03a\u202Eb\u2066c\u200Fd\u061Ce",
    "controls": "\x05\x00\x01\x1b[31m\r\n\t\x7f\u0080\u009b\\",
    "separators": "\x01 \u2028\u2029\u00A0\u3000\u0085x ",
    "broken-utf8": b"\x02a\xff\xc3\xe2\x82\xf0\x9f\x98\xed\xa0\x80\xc0\x80\xf4\x90\x80\x80b",
    "combining": "\x01e\u0301\u0302\u0303 o\u0308",
    "jamo": "\x02\u1100\u1161\u11A8\uAC00",
})

write("pack", {
    "cut-empty": b"\x00",
    "cut-too-short": b"\x00" + bytes(range(88)),
    "cut-shortest": b"\x00" + bytes(range(89)),
    "cut-with-authenticator": b"\x00" + bytes(range(120)),
    "seal-nothing": b"\x01\x00\x00\x00",
    "seal-text": b"\x01\x00\x00\x00" + b'{"kind":"room","name":"Ann","emoji":"","text":"hello"}',
    "seal-damaged-author": b"\x01\x00\x01\x40hello",
    "seal-damaged-nonce": b"\x01\x00\x50\x01hello",
    "seal-damaged-ciphertext": b"\x01\x00\x60\x01hello",
    "look-record": b'\x02{"kind":"room","name":"Ann","emoji":"\xf0\x9f\x98\x80","text":"hello"}',
    "look-record-without-text": b'\x02{"name":"Ann","emoji":""}',
    "look-list": b'\x02list[{"publicKey":"' + key.encode() + b'","isAdmin":true,"isOnline":false}]',
    "look-kind-no-utf8": b"\x02\xff\xff\xff\xff{}",
    "greeting": b"\x03vimble:" + bytes(range(32)),
    "greeting-too-long": b"\x03vimble:" + bytes(range(33)),
})

write("endpoint", {
    "host": "chat.example.org",
    "host-in-blanks": " \n chat.example.org \t",
    "host-and-path": "chat.example.org/a/b%20c",
    "host-and-slash": "chat.example.org/",
    "localhost": "localhost",
    "development-server": "http://localhost:8080",
    "development-server-with-path": "http://localhost:8080/x?y#z",
    "localhost-and-port": "localhost:8080",
    "host-and-port": "chat.example.org:443",
    "https-with-port": "https://chat.example.org:8443/x",
    "https-with-user": "https://user:word@chat.example.org/",
    "vimble": "vimble://chat.example.org/x",
    "vimble-in-capitals": "VIMBLE:chat.example.org",
    "ipv6": "https://[::1]:80/x",
    "ipv6-mixed": "[::ffff:1.2.3.4]",
    "ip-of-the-future": "https://[v1.a:b]/",
    "bare-word": "vimble",
    "only-points": "../..",
    "leading-up": "https://../../../etc/passwd",
    "leading-up-escaped": "https://a.b/%2e%2e/..",
    "query-and-fragment": "a.b?c=d#e",
    "empty-parts": "https://@:?#",
    "slashes": "https://a.b//c///",
    "no-authority": "https:/a/b",
    "port-too-large": "http://a.b:65536",
    "nul": "a.b/\x00",
    "not-ascii": "b\u00fccher.example",
})

json_seeds = {
    "pack-plaintext": (0, '{"kind":"room","name":"Ann","emoji":"\U0001F600","text":"hello\\n\\u0041\\ud83d\\ude00"}'),
    "pack-plaintext-null": (0, '{"kind":null,"name":"","emoji":"","other":[1,{"a":true}]}'),
    "pack-plaintext-repeated": (0, '{"name":"a","name":"b","emoji":""}'),
    "list": (1, f'[{{"publicKey":"{key}","isAdmin":true,"isOnline":false}}, {{"isOnline":true,"isAdmin":false,"publicKey":""}}]'),
    "list-empty": (1, "[]"),
    "connection": (2, '{"online":{}}'),
    "connection-two": (2, '{"online":{},"setup":{}}'),
    "endpoint": (3, '{"url":"https:\\/\\/chat.example.org"}'),
    "person": (4, f'{{"publicKey":"{key}","name":"Ann","emoji":"","isAdmin":false}}'),
    "chat": (5, f'{{"messages":[{{"author":"{key}","text":"x","timestamp":800000000.125}}],"readCount":1}}'),
    "message": (6, '{"author":"a","text":"b","timestamp":-1.5e-300}'),
    "people": (7, f'{{"{key}":{{"publicKey":"{key}","name":"","emoji":"","isAdmin":true}}}}'),
    "conversations": (8, f'{{"{key}":{{"messages":[],"readCount":0}},"\\u0000":{{"readCount":-1,"messages":[]}}}}'),
    "error": (9, '{"code":"network","explanation":"x"}'),
    "double": (10, " 4.9e-324\n"),
    "double-large": (10, "179769313486231570e291"),
    "string": (11, '"\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9"'),
    "integer": (12, "-9223372036854775808"),
    "optional-list": (13, "[true,null,false]"),
    "null": (13, "null"),
    "nested": (0, '{"name":"","emoji":"","x":' + "[" * 40 + "]" * 40 + "}"),
}
write("json", {name: bytes([kind]) + content.encode() for name, (kind, content) in json_seeds.items()})
write("json", {
    "broken-utf8": b'\x0b"\xff\xc3"',
    "half-a-pair": b'\x0b"\\ud83d"',
    "mark-of-the-byte-order": b'\x0b\xef\xbb\xbf"a"',
    "nul-behind": b"\x0c1\x00",
})

# Events of the relay: the event's number, the link or person that it is about, and more; `turn`, added to the number,
# ends the turn after it.
turn = 0x80
opened, named, come, pack, large, foreign, command, raw, pong, wrong_pong, gone, member, fail, repair, moment, while_, restart = \
    0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17


def events(*all_events):
    return b"".join(bytes(event) if not isinstance(event, bytes) else event for event in all_events)


two_people = [(come | turn, 0, 0), (come | turn, 1, 1)]
write("relay-core", {
    "nothing": b"",
    "come-and-go": events((come | turn, 0, 0), (pong, 0), (gone, 0), (while_, 5)),
    "stranger": events((come | turn, 0, 5), (while_, 2)),
    "no-first-pack": events((opened, 0), (while_, 30)),
    "live-pack": events(*two_people, (pong, 0), (pong, 1), (pack | turn, 0, 1, 9), (pong, 1), (moment, 20)),
    "live-pack-lost": events(*two_people, (pong, 1), (pack | turn, 0, 1, 9), (moment, 20), (gone, 1)),
    "mail": events((come | turn, 0, 0), (pack | turn, 0, 1, 9), (pack | turn, 0, 2, 9), (moment, 30),
                   (come | turn, 1, 1), (pong, 1), (moment, 30)),
    "mail-through-restart": events((come | turn, 0, 0), (pack | turn, 0, 1, 9), (restart, 0), (come | turn, 1, 1), (pong, 0)),
    "live-behind-mail": events((come | turn, 0, 0), (pack | turn, 0, 1, 9), (moment, 30), (come | turn, 1, 1),
                               (pack | turn, 0, 1, 4), (pong | turn, 1), (pong | turn, 1)),
    "two-links-of-one": events(*two_people, (come | turn, 2, 1), (pack | turn, 0, 1, 9), (pong | turn, 1),
                               (pong | turn, 2), (pack | turn, 1, 1, 3), (gone, 2)),
    "commands": events((come | turn, 0, 0), (command | turn, 0, 4), (command | turn, 0, 5), (command | turn, 0, 6),
                       (command | turn, 0, 0 | 4 << 3), (command | turn, 0, 2 | 1 << 3), (command | turn, 0, 1 | 2 << 3),
                       (command | turn, 0, 3 | 0 << 3), (command | turn, 0, 7) + tuple(text("add xyz")), (while_, 2)),
    "newcomer-speaks-at-once": events(*two_people, (moment, 50), (command, 0, 0 | 4 << 3), (come, 2, 4), (pack | turn, 2, 1, 5)),
    "removed-with-mail": events(*two_people, (pack | turn, 0, 2, 9), (moment, 30), (pack | turn, 0, 1, 9),
                                (command | turn, 0, 1 | 1 << 3), (command | turn, 0, 1 | 2 << 3), (command | turn, 0, 0 | 1 << 3),
                                (come | turn, 0, 1)),
    "members-changed": events(*two_people, (pack | turn, 0, 1, 9), (member, 1, 0), (member, 4, 1), (member, 1, 2), (moment, 20)),
    "store-fails": events(*two_people, (pack | turn, 0, 2, 9), (fail, 0), (moment, 30), (repair, 0), (while_, 4), (come | turn, 0, 2)),
    "store-fails-in-mail": events((come | turn, 0, 0), (pack | turn, 0, 1, 9), (moment, 30), (fail, 0), (come | turn, 1, 1),
                                  (repair, 0), (while_, 4)),
    "slow-reader": events(*two_people, *[(large, 0, 1, 190)] * 6, (moment | turn, 1)),
    "full-mailbox": events((come | turn, 0, 0), *[(large | turn, 0, 1, 100)] * 4, (moment, 30)),
    "too-large": events((come | turn, 0, 0), (large | turn, 0, 1, 255)),
    "too-fast": events(*two_people, *[(pack, 0, 1, 1)] * 22, (moment | turn, 1)),
    "foreign-author": events(*two_people, (foreign | turn, 0, 1, 2)),
    "raw": events((opened, 0), (raw | turn, 0) + tuple(text(bytes(range(100)))), (come | turn, 0, 0),
                  (raw | turn, 1) + tuple(text("x"))),
    "too-many-links": events(*[(come, 0, 0)] * 5, *[(opened, 1)] * 5),
    "silent": events((come | turn, 0, 0), (while_, 200)),
    "wrong-pong": events((come | turn, 0, 0), (wrong_pong, 0, 7)),
    "mail-expires": events((come | turn, 0, 0), (pack | turn, 0, 1, 9), (moment, 30), (while_, 255), (come | turn, 0, 1)),
})


def request(path="/relay", method="GET", headers=(), version="1.1"):
    return "\r\n".join([f"{method} {path} HTTP/{version}", *headers, "", ""]).encode()


upgrade = ("Host: a.b", "Upgrade: websocket", "Connection: Upgrade", "Sec-WebSocket-Version: 13",
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==")


def frame(opcode, payload=b"", final=True, mask=b"\x01\x02\x03\x04", length=None):
    size = len(payload) if length is None else length
    if size < 126:
        header = bytes([(0x80 if final else 0) | opcode, 0x80 | size])
    elif size < 65536:
        header = bytes([(0x80 if final else 0) | opcode, 0x80 | 126]) + size.to_bytes(2, "big")
    else:
        header = bytes([(0x80 if final else 0) | opcode, 0x80 | 127]) + size.to_bytes(8, "big")
    return header + mask + bytes(byte ^ mask[i % 4] for i, byte in enumerate(payload))


write("relay-http", {
    "upgrade": b"\x00" + request(headers=upgrade),
    "upgrade-with-frames-behind": b"\x00" + request(headers=upgrade) + frame(2, b"hello"),
    "upgrade-behind-proxy": b"\x00" + request("/x/relay?y", headers=upgrade + ("X-Forwarded-For: 1.2.3.4, ::1 ",)),
    "upgrade-bad-key": b"\x00" + request(headers=upgrade[:-1] + ("Sec-WebSocket-Key: x",)),
    "upgrade-old-version": b"\x00" + request(headers=upgrade[:3] + ("Sec-WebSocket-Version: 8",)),
    "no-upgrade": b"\x00" + request(headers=("Host: a.b",)),
    "healthz": b"\x00" + request("/healthz", version="1.0"),
    "metrics": b"\x00" + request("/metrics"),
    "post": b"\x00" + request("/relay", "POST", ("Content-Length: 3",)) + b"abc",
    "chunked": b"\x00" + request("/healthz", headers=("Transfer-Encoding: chunked",)) + b"3\r\nabc\r\n0\r\n\r\n",
    "elsewhere": b"\x00" + request("/"),
    "too-long": b"\x00" + request("/relay" + "x" * 400),
    "garbage": b"\x00\x16\x03\x01\x02\x00\x01",
    "folded-header": b"\x00" + request(headers=("A: b", " c")),
    "frames": b"\x01\xff" + frame(2, b"hello") + frame(9, b"p") + frame(10, bytes(8)) + frame(8, b"\x03\xe8bye"),
    "frames-byte-by-byte": b"\x01\x00" + frame(2, b"hello") + frame(2),
    "fragments": b"\x01\x05" + frame(2, b"he", False) + frame(9) + frame(0, b"l", False) + frame(0, b"lo"),
    "fragments-too-long": b"\x01\xff" + frame(2, bytes(700), False) + frame(0, bytes(700)),
    "ping-in-a-long-message": b"\x01\xff" + frame(2, bytes(950), False) + frame(9, bytes(100)) + frame(0),
    "text": b"\x01\x05" + frame(1, b"hello"),
    "too-long-frame": b"\x01\x05" + frame(2, length=1 << 40),
    "medium-frame": b"\x01\xff" + frame(2, bytes(300)),
    "not-masked": b"\x01\x05\x82\x05hello",
    "long-ping": b"\x01\x05" + frame(9, bytes(126)),
    "close-without-code": b"\x01\x05" + frame(8),
    "close-with-half-a-code": b"\x01\x05" + frame(8, b"\x03"),
    "close-with-bad-code": b"\x01\x05" + frame(8, b"\x03\xed"),
    "continuation-of-nothing": b"\x01\x05" + frame(0, b"x"),
    "written-message": b"\x02\x00\x00" + bytes(200),
    "written-ping": b"\x02\x01\x00",
    "written-pong": b"\x02\x02\x00abc",
    "written-close": b"\x02\x03\x07" + b"r" * 200,
})

# Events around a session, by their numbers.
any_frame, greet, people, server, server_any, says, says_any, altered, ready, waiting, failed, ended, closed, closed_bare, \
    passes, path, sends, complete, inside = 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19
user = 20  # The user acts. The next byte says how:
connect, disconnect, choose, name, emoji, type_, to_room, to, mark, mark_room, save, end = range(12)
online, admin = 0x80, 0x40


def t(content):
    return tuple(text(content))


def listed(*who):
    return (people, len(who), *who)


def record(person, shape, record_name, record_emoji, *more):
    return (says, person, shape) + t(record_name) + t(record_emoji) + sum(map(t, more), ())


up = [(ready,), (greet, 0), listed(0 | online | admin, 1 | online, 2)]
write("socket", {
    "nothing": b"",
    "up": events(*up),
    "room": events(*up, record(1, 7, "Ann", "\U0001F600", "hello"), record(1, 7, "Ann", "", "again")),
    "direct": events(*up, record(2, 4, "Bob", "", "hello"), (user, mark, 2)),
    "renamed": events(*up, record(1, 0, "Ann", ""), record(1, 0, "", "\U0001F600")),
    "unlisted": events(*up, record(5, 7, "Eve", "", "hello")),
    "own": events(*up, record(0, 7, "me", "", "hello")),
    "no-record": events(*up, (says_any, 1) + t("{}"), (says_any, 1) + t(b"\xff")),
    "list-shrinks": events(*up, listed(0), listed(0, 2 | online), listed()),
    "list-with-any-text": events(*up, listed(0, 7) + t("zz") , (user, to_room) + t("x")),
    "answers": events(*up, (server, 1) + t('{"name":"","emoji":"","text":"no"}'), (server, 2) + t('{"name":"","emoji":"","text":"yes"}'),
                      (server, 2) + t("what"), (server, 1) + t("?"), (server, 3) + t("x"), (server_any,) + t("abcd")),
    "broken-list": events((ready,), (greet, 0), (server, 0) + t("[{]")),
    "sends": events(*up, (user, to_room) + t("hello"), (user, to, 1) + t("hello"), (user, to, 7) + t("zz") + t("x"),
                    (user, name) + t("Me"), (user, emoji) + t("\U0001F600"), (user, type_) + t("name  You"),
                    (user, type_) + t("emoji \U0001F44D\U0001F3FDx"), (user, type_) + t("who"), (user, to_room) + t(b"\xff")),
    "altered": events(*up, (altered, 120, 1), (altered, 3, 1), (altered, 70, 128)),
    "before-the-greeting": events((ready,), (any_frame,) + t("vimble:"), (any_frame,) + t(""), (greet, 1), (server, 0) + t("[]")),
    "thrown-out": events((ready,), (greet, 0), (closed, 8), (passes, 40)),
    "closed": events(*up, (closed, 1), (passes, 8), (ready,), (greet, 1), listed(0), (closed_bare,), (passes, 8), (ready,)),
    "ends-and-comes-back": events(*up, (ended,), (passes, 8), (ready,), (greet, 1), listed(0)),
    "waits": events((waiting,), (passes, 200), (ready,), (greet, 0), listed(0)),
    "fails": events((failed,), (passes, 200), (user, connect)),
    "ends-before-the-list": events((ready,), (ended,), (passes, 8), (ready,), (greet, 0), (ended,), (user, mark_room)),
    "path": events(*up, (path, 0), (passes, 4), (path, 1), (ready,), (greet, 0), listed(0)),
    "disconnects": events(*up, (user, disconnect), (passes, 200), (user, connect), (ready,), (greet, 0), listed(0)),
    "disconnects-slowly": events(*up, (sends, 1), (user, disconnect), listed(1), (complete,), (sends, 0)),
    "changes-server": events(*up, record(1, 7, "Ann", "", "hello"), (user, choose, 1), (user, connect), (ready,), (greet, 1),
                             listed(0), (user, choose, 0), (user, choose, 2)),
    "ends": events(*up, record(1, 7, "Ann", "", "hello"), (user, save), (user, end), (user, connect), (ready,), (greet, 0), listed(0)),
    "ends-inside": events(*up, (inside,) + t(bytes([end])), record(1, 7, "Ann", "x", "hello"), (user, connect)),
    "disconnects-inside": events(*up[:2], (inside,) + t(bytes([disconnect])), up[2], (passes, 200)),
    "changes-server-inside": events(*up, (inside,) + t(bytes([choose, 1])), listed(0, 1, 2), (user, connect), (ready,), (greet, 0)),
    "sends-inside": events(*up, (inside,) + t(bytes([to_room]) + text("x")), record(1, 7, "Ann", "", "hello")),
    "disconnects-inside-the-end": events(*up, (inside,) + t(bytes([disconnect])), (ended,), (passes, 200)),
    "ends-inside-a-sending": events(*up, (inside,) + t(bytes([end])), (user, to_room) + t("x")),
})


def field(content):
    return b"\0" if content is None else b"\1" + len(content).to_bytes(4, "little") + content


def secret(*fields, synchronizable=0):
    return bytes([synchronizable]) + b"".join(map(field, fields))


def secrets(*all_secrets, count=None):
    return (len(all_secrets) if count is None else count).to_bytes(4, "little") + b"".join(all_secrets)


head = b"VIMBLESF" + b"\1\0\0\0" + (1).to_bytes(8, "little") + (8192).to_bytes(8, "little") + bytes(16)
one = secret(b"service", b"account", b"label", None, None, b"data")
write("sealed-file", {
    "file-empty": b"\0",
    "file-other": b"\0[Default keyring]\n",
    "file-head": b"\0" + head,
    "file-wrong-seal": b"\0" + head + bytes(24 + 80 + 24 + 16),
    "file-other-version": b"\0VIMBLESF\2\0\0\0" + bytes(200),
    "file-too-dear": b"\0" + head[:12] + bytes([255] * 16) + bytes(300),
    "file-without-cost": b"\0" + head[:12] + bytes(16) + bytes(300),
    "items-none": b"\1" + secrets(),
    "items": b"\1" + secrets(one, secret(None, None, None, b"", b"", None, synchronizable=1)),
    "items-twice-the-same": b"\1" + secrets(one, one),
    "items-cut-short": b"\1" + secrets(one)[:-2],
    "items-and-more": b"\1" + secrets(one) + b"x",
    "items-too-many": b"\1" + secrets(count=1001),
    "items-endless-field": b"\1" + secrets(b"\0\1\xff\xff\xff\xff", count=1),
    "items-bad-presence": b"\1" + secrets(b"\0\2", count=1),
    "operations": bytes([2, 0, 1, 1, 1, 4, 4, 0, 1, 3, 65, 66, 67, 1, 1, 1, 4, 4, 0, 2, 1, 1, 4, 4, 0, 2, 88, 89,
                         0, 1, 1, 1, 4, 4, 0, 0, 3, 4, 4, 4, 4, 0, 1, 4, 4, 4, 4, 0]),
    "damaged-head": b"\3\x00\x20\x01" + secrets(one),
    "damaged-items": b"\3\x00\xb0\x01" + secrets(one),
})

digest = "0123456789abcdef" * 4
write("code-signature", {
    "list-adhoc": "\x00vimble-seal 1\nsignature none\ndirectory 0755 .\n",
    "list-signed": "\x00vimble-seal 1\nsignature required\ndirectory 0755 .\ndirectory 0755 Contents\n"
                   f"file 0644 12 {digest} Contents/Info.plist\nlink {digest} Contents/x y\n",
    "list-case": f"\x00vimble-seal 1\nsignature none\ndirectory 0755 .\nfile 0644 0 {digest} A\nfile 0644 0 {digest} a\n",
    "list-cut": "\x00vimble-seal 1\nsignature none\ndirectory 0755",
    "list-deep": "\x00vimble-seal 1\nsignature none\ndirectory 0755 .\n"
                 + "".join(f"directory 0700 {'/'.join(['d'] * depth)}\n" for depth in range(1, 66)),
    "cms-nothing": b"\x01",
    "cms-long": b"\x01\x30\x84\x7f\xff\xff\xff",
    "links-inside": b"\x02" + text("a/b") + text("../c/") + text("c/x") + text("."),
    "links-out": b"\x02" + text("a/b") + text("../..") + text("c") + text("a/b/.."),
    "links-absolute": b"\x02" + text("a") + text("/"),
    "links-circle": b"\x02" + text("a") + text("b") + text("b") + text("a"),
    "links-doubling": b"\x02" + b"".join(text(f"l{i}") + text(f"l{i + 1}/l{i + 1}") for i in range(19)),
    "name-line": "\x03x\nAuthority=y",
    "name-broken": b"\x03a\xff\xc3\xe2\x82\xed\xa0\x80\xc0\x80\\",
    "name-directions": "\x03a\u202Eb\u2066c\u200F\u2028",
})

write("manifest", {
    "manifest": '{"version":"v1.4.2","url":"Vimble-1.4.2.zip","minimumSystemVersion":"14.0"}',
    "manifest-absolute": '{"version":"1","url":"https://h/a.zip","minimumSystemVersion":null,"x":[{}]}',
    "manifest-upwards": '{"version":"1","url":"../a%20b.zip?x=1#f"}',
    "manifest-bad-system": '{"version":"1","url":"x","minimumSystemVersion":"abc"}',
    "version": "  v1.2.3\n",
    "version-signs": "-1.+2.9223372036854775807",
    "property-list": '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
                     "<key>CFBundleExecutable</key><string>Vimble</string>"
                     "<key>A</key><array><integer>1</integer><true/></array></dict></plist>",
    "property-list-upwards": '<plist version="1.0"><dict><key>CFBundleExecutable</key>'
                             "<string>../&amp;&#x41;</string></dict></plist>",
    "profile": "Identifier=zorvane.Vimble\nAuthority=Leaf (11)\nAuthority=Root (22)\nTeamIdentifier=ZORVANE\n",
    "profile-adhoc": "Signature=adhoc\nTeamIdentifier=not set\n",
    "profile-empty": "TeamIdentifier=\nAuthority=\n",
})


def camera(kind, width=0, height=0, pixels=b""):
    return b"VCF1" + bytes([kind, 0, 0, 0]) + width.to_bytes(4, "little") + height.to_bytes(4, "little") + pixels


write("camera-stream", {
    "words": b"\xff" + camera(0) + camera(2) + camera(3),
    "frame": b"\xff" + camera(1, 3, 2, b"abcdef") + camera(0),
    "frame-bit-by-bit": b"\x00" + camera(1, 3, 2, b"abcdef") + camera(0),
    "frame-cut": b"\x07" + camera(1, 30, 20, b"abcdef"),
    "frame-huge": b"\xff" + camera(1, 0xFFFFFFFF, 0xFFFFFFFF),
    "frame-line": b"\xff" + camera(1, 16384, 1, b"x" * 100),
    "word-with-size": b"\xff" + camera(2, 1, 1),
    "unknown": b"\xff" + camera(9),
    "nonsense": b"\xffGET / HTTP/1.1\r\n\r\n",
})


def archive(*entries, compression=zipfile.ZIP_STORED):
    """A zip archive of (name, contents, mode), as a system with permissions writes it."""
    warnings.filterwarnings("ignore", "Duplicate name")
    stream = io.BytesIO()
    with zipfile.ZipFile(stream, "w", compression) as writer:
        for name, contents, mode in entries:
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = mode << 16
            info.compress_type = compression
            writer.writestr(info, contents)
    return stream.getvalue()


def script(*entries):
    """The script from which the fuzzer makes an archive: the number of the kind, the name and the contents."""
    return b"".join(bytes([kind]) + text(name) + text(contents) for kind, name, contents in entries)


file, program, link, folder, pipe, device = 0o100644, 0o100755, 0o120777, 0o040755, 0o010644, 0o020644
honest = [("A.app/", "", folder), ("A.app/Contents/Linux/Vimble", "program", program),
          ("A.app/Contents/libx.so", "libx.so.1", link), ("A.app/Contents/libx.so.1", "library", file)]
write("archive", {
    "honest": archive(*honest),
    "honest-compressed": archive(*honest, compression=zipfile.ZIP_DEFLATED),
    "empty": archive(),
    "upwards": archive(("../evil", "1", file)),
    "upwards-inside": archive(("a/../../evil", "1", file)),
    "upwards-to-sentinel": archive(("../sentinel/file", "1", file), ("../file", "1", file)),
    "upwards-backslash": archive(("..\\evil", "1", file)),
    "absolute": archive(("/tmp/vimble-fuzz-evil", "1", file)),
    "absolute-twice": archive(("//tmp/vimble-fuzz-evil", "1", file)),
    "link-out": archive(("l", "../sentinel", link)),
    "link-out-and-through": archive(("l", "../sentinel", link), ("l/file", "1", file)),
    "link-absolute-and-through": archive(("l", "/dev/shm", link), ("l/vimble-fuzz-evil", "1", file)),
    "link-out-by-another": archive(("a/b/c/f", "1", file), ("a/b/c/d", "../../..", link), ("a/b/l", "c/d/../x", link)),
    "link-becomes-file": archive(("l", "../file", link), ("l", "1", file)),
    "file-becomes-link": archive(("l", "1", file), ("l", "../file", link), ("l", "2", file)),
    "link-as-folder": archive(("l", "..", link), ("l/", "", folder)),
    "link-circle": archive(("a", "b", link), ("b", "a", link)),
    "link-doubling": archive(*[(f"l{i}", f"l{i + 1}/l{i + 1}", link) for i in range(40)]),
    "link-with-zero": archive(("l", "a\0../../x", link)),
    "case": archive(("A.app/x", "1", file), ("A.app/X", "2", file)),
    "case-of-folders": archive(("A.app/x", "1", file), ("a.APP/y", "2", file)),
    "case-of-others": archive(("\u00c4", "1", file), ("\u00e4", "2", file)),
    "bomb": archive(("zeros", b"\0" * 200_000, file), compression=zipfile.ZIP_DEFLATED),
    "bomb-of-many": archive(*[(f"f{i}", b"\0" * 20_000, file) for i in range(20)], compression=zipfile.ZIP_DEFLATED),
    "many": archive(*[(f"f{i}", "", file) for i in range(201)]),
    "deep": archive(("/".join("abcdefghi"), "1", file)),
    "special-bits": archive(("x", "1", 0o106755), ("d/", "", 0o047777)),
    "devices": archive(("p", "", pipe), ("d", "", device)),
    "unreadable-folder": archive(("d/", "", 0o040000), ("d/x", "1", file)),
    "control-characters": archive(("a\n\u202eb/../c", "1", file)),
    "other-kind": "#!/bin/sh\n",
    "script-honest": script((4, "A.app/", ""), (1, "A.app/x", "program"), (6, "A.app/l", "x")),
    "script-upwards": script((0, "a", "1"), (0, "../evil", "2")),
    "script-through-link": script((6, "l", "../sentinel"), (0, "l/file", "1")),
    "script-broken-utf8": script((0, b"a\xff\xc3", "1"), (0, b"\xed\xa0\x80", "2")),
    "script-odd-kinds": script(*[(i, f"e{i}", "x") for i in range(12)]),
    "script-zero-in-name": script((0, "a\0/../../evil", "1"), (6, "l\0x", "..")),
    "script-empty-names": script((0, "", "1"), (4, "/", ""), (6, ".", "x"), (0, "./", "2")),
})
