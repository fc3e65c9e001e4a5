"""The posts fed to the digest producers (Mailman, nmh, mlmmj, SmartList, Sympa) and to the
generators of the forms Debian lacks.

Each post is the bytes of a message as a list server or an MH folder keeps it (LF line
ends). Together they carry what splitting must keep intact: Japanese text in ISO-2022-JP,
Shift_JIS and UTF-8, each in 8bit, base64 and quoted-printable; an attachment; folded
header fields; body lines that begin with "-", "From " and ">From "; and lines of 30
hyphens that look like a digest's separator. The posts of a Japanese list are fewer, one
of each kind such a list carries, with Japanese Subjects and display names; an fml list's
also carry its article numbers.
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


# The posts of a Japanese list's digests, one of each kind a Japanese list carries.
ISO_2022_JP_TEXT = "こんにちは。メーリングリストの投稿です。\n「ソ」と「能」と「表」も入れました。\n"
SHIFT_JIS_TEXT = "シフトJISの本文を base64 で送ります。\n表示、ソース、能力、予定。\n"
UTF8_TEXT = "UTF-8 の本文は 8bit のまま。\n絵文字ではなく漢字: 東京、大阪。\n"
GERMAN_TEXT = "Grüße aus München: Straße, Größe, Übermaß.\n"

# Body lines a digest could take for its own; the line of exactly 30 hyphens is followed by
# an empty line, as a post separator of the RFC 1153 family is.
RULES_AND_FROM_LINES = (
    "A post whose lines look like a digest's:\n"
    "- a bullet\n"
    "\n"
    "From the start of a line, after an empty line\n"
    ">From a quoted start\n"
    "------------------------------\n"
    "\n"
    "after a 30-hyphen rule\n"
)


def list_post(number, display_name, address, subject, fields, body, extra=(),
              header_charset="iso-2022-jp"):
    """A post as a list server hands it to its digester (LF line ends): display_name and
    subject are text, written as RFC 2047 encoded words in header_charset when not ASCII,
    as Japanese mailers write them."""
    def encoded(text):
        if text.isascii():
            return text
        return Header(text, header_charset).encode()
    sender = "%s <%s>" % (encoded(display_name), address)
    header = [
        "From: " + sender,
        "To: elena@example.jp",
        "Subject: " + encoded(subject),
        "Date: Mon, %d Dec 2026 1%d:00:00 +0900" % (number, number),
        "Message-ID: <list%d.tessarune@example.jp>" % number,
    ] + list(extra) + list(fields)
    return ("\n".join(header) + "\n\n").encode("ascii") + body


def japanese_list_posts(extra_fields=lambda number, subject: ((), subject), names=None):
    """[(name, bytes)]: ISO-2022-JP 7bit with a Japanese Subject and display name, Shift_JIS
    in base64, UTF-8 in 8bit, and ASCII with rule and From lines; only those of `names` when
    given, numbered one after the other. extra_fields(number, subject) gives the fields a
    list adds and the Subject it writes."""
    kinds = (
        ("iso-2022-jp", "山田 太郎", "会議の日程について", "ISO-2022-JP", "7bit",
         ISO_2022_JP_TEXT.encode("iso2022_jp")),
        ("shift_jis-base64", "佐藤 花子", "シフトJISの投稿", "Shift_JIS", "base64",
         base64.encodebytes(SHIFT_JIS_TEXT.encode("shift_jis"))),
        ("utf-8-8bit", "Suzuki Ichiro", "UTF-8 の投稿", "UTF-8", "8bit",
         UTF8_TEXT.encode("utf-8")),
        ("ascii-rules", "Ann Example", "rules and From lines", None, None,
         RULES_AND_FROM_LINES.encode("ascii")),
    )
    if names is not None:
        kinds = [kind for kind in kinds if kind[0] in names]
    posts = []
    for number, (name, display, subject, charset, encoding, body) in enumerate(kinds, 1):
        extra, subject = extra_fields(number, subject)
        fields = ([] if charset is None else
                  ["MIME-Version: 1.0", "Content-Type: text/plain; charset=%s" % charset,
                   "Content-Transfer-Encoding: %s" % encoding])
        posts.append((name, list_post(number, display, "poster%d@example.jp" % number,
                                      subject, fields, body, extra)))
    return posts


def fml_posts(list_name, first_count, names=None):
    """The posts as an fml list keeps them: X-ML-Name, X-Mail-Count and X-ML-Info fields,
    and the article number in the Subject ("[elena:00123] ...")."""
    def fml_fields(number, subject):
        count = first_count + number - 1
        return (("X-ML-Name: %s" % list_name, "X-Mail-Count: %05d" % count,
                 "X-ML-Info: If you have a question, send a mail to <%s-admin@example.jp>"
                 % list_name),
                "[%s:%05d] %s" % (list_name, count, subject))
    return japanese_list_posts(fml_fields, names)


def german_list_posts():
    """[(name, bytes)]: posts a German list's Latin-1 digest can hold."""
    return [
        ("utf-8-8bit", list_post(1, "Jörg Müller", "joerg@example.de", "Grüße",
                                 ["MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
                                  "Content-Transfer-Encoding: 8bit"],
                                 GERMAN_TEXT.encode("utf-8"), header_charset="utf-8")),
        ("ascii-rules", list_post(2, "Ann Example", "ann@example.de", "rules and From lines", [],
                                  RULES_AND_FROM_LINES.encode("ascii"))),
    ]
