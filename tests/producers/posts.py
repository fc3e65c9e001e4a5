"""The posts fed to the real digest producers (Mailman, nmh).

Each post is the bytes of a message as a list server or an MH folder keeps it (LF line
ends). Together they carry what splitting must keep intact: Japanese text in ISO-2022-JP,
Shift_JIS and UTF-8, each in 8bit, base64 and quoted-printable; an attachment; folded
header fields; body lines that begin with "-", "From " and ">From "; and lines of 30
hyphens that look like a digest's separator.
"""

import base64
import quopri
from email.header import Header

JAPANESE = "日本語の本文です。\n表示、ソース、能力の「ソ」と「能」\nこんにちは、世界。\n"

# The body lines a digest format could take for its own.
TRICKY_LINES = (
    "- a bullet\n"
    "- - a bullet in a bullet\n"
    "----- a rule -----\n"
    "From the start of a line\n"
    ">From a quoted start\n"
    "-- \n"
    "a signature above\n"
)

# A separator look-alike, then text; then one followed by a pasted message's header.
LOOK_ALIKES = (
    "before the rule\n"
    "------------------------------\n"
    "\n"
    "after the rule\n"
    "------------------------------\n"
    "\n"
    "From: someone@example.net\n"
    "Subject: pasted\n"
    "\n"
    "pasted text\n"
)

ASCII_ONLY = ("folded", "tricky", "look-alikes", "attachment-ascii")


def encode_body(text, charset, encoding):
    data = text.encode(charset)
    if encoding == "base64":
        return base64.encodebytes(data)
    if encoding == "quoted-printable":
        return quopri.encodestring(data)
    return data


def message(number, subject, headers, body):
    """A post's bytes: the common fields, the given ones, an empty line, the body."""
    fields = [
        "From: " + ("=?utf-8?b?5aSq6YOO?= <taro%d@example.jp>" % number
                    if number in (3, 6, 9) else "Poster %d <poster%d@example.org>" % (number, number)),
        "To: test@example.com",
        "Subject: " + subject,
        "Date: Mon, %d Jan 2024 10:00:00 +0900" % number,
        "Message-ID: <post%d.tessarune@example.org>" % number,
    ] + headers
    return ("\n".join(fields) + "\n\n").encode("ascii") + body


def make_posts():
    """[(name, bytes)] in the order they go into a digest."""
    posts = []
    number = 0
    for charset, python_codec in (("ISO-2022-JP", "iso2022_jp"), ("Shift_JIS", "shift_jis"),
                                  ("UTF-8", "utf-8")):
        for encoding in ("8bit", "base64", "quoted-printable"):
            number += 1
            subject = Header("%s %s の投稿" % (charset, encoding), charset).encode()
            body = encode_body("%s / %s\n%s" % (charset, encoding, JAPANESE), python_codec,
                               encoding)
            posts.append(("%s-%s" % (charset.lower(), encoding), message(
                number, subject,
                ["MIME-Version: 1.0",
                 "Content-Type: text/plain; charset=%s" % charset,
                 "Content-Transfer-Encoding: %s" % encoding], body)))
    number += 1
    posts.append(("attachment", attachment(number, "添付ファイル付き".encode("utf-8"))))
    number += 1
    posts.append(("folded", message(
        number,
        "a subject long enough that it had to be folded\n over two lines\n\tand a third",
        ["References: <a@example.org>\n <b@example.org>\n <c@example.org>",
         "X-Folded: one\n two"],
        b"Folded header fields above.\n")))
    number += 1
    posts.append(("tricky", message(number, "dashes and From lines", [],
                                    TRICKY_LINES.encode("ascii"))))
    number += 1
    posts.append(("look-alikes", message(number, "separator look-alikes", [],
                                         LOOK_ALIKES.encode("ascii"))))
    number += 1
    posts.append(("attachment-ascii", attachment(number, b"An ASCII text with a file.")))
    return posts


def attachment(number, text):
    boundary = "==attachment-boundary-%d==" % number
    file_bytes = bytes(range(256))
    body = ("This is a multi-part message in MIME format.\n"
            "--%s\n"
            "Content-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: 8bit\n"
            "\n" % boundary).encode("ascii") + text + (
            "\n"
            "--%s\n"
            "Content-Type: application/octet-stream; name=\"table.bin\"\n"
            "Content-Disposition: attachment; filename=\"table.bin\"\n"
            "Content-Transfer-Encoding: base64\n"
            "\n" % boundary).encode("ascii") + base64.encodebytes(file_bytes) + (
            "--%s--\n" % boundary).encode("ascii")
    return message(number, "a post with an attachment",
                   ["MIME-Version: 1.0",
                    "Content-Type: multipart/mixed;\n boundary=\"%s\"" % boundary], body)


def ascii_posts():
    """The posts whose text is ASCII only: Mailman sends a digest of them unencoded."""
    return [(name, data) for name, data in make_posts() if name in ASCII_ONLY]
