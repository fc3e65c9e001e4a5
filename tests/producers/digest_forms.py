"""Digests in the forms of list managers Debian does not package, written from their
published layouts: GNU Mailman 2.1 (Japanese and German lists, plain and MIME), fml 4 in
each of its forms, ezmlm-idx, Majordomo 1 and 2, and Ecartis.

Each function takes the posts as [(name, bytes)] (LF line ends, as the list server keeps
them) and returns the digest's bytes as the list server sends it (LF line ends).
"""

import binascii
import email
import email.header
import email.utils
import gzip
import quopri
import textwrap
from email import policy

HYPHENS_70 = "-" * 70
HYPHENS_30 = "-" * 30
LIST = "elena"
LIST_ADDRESS = "elena@example.jp"
ADMIN_ADDRESS = "elena-admin@example.jp"
DIGEST_DATE = "Mon, 21 Dec 2026 19:15:56 +0900"


class Post:
    """What a digester reads of one post: its fields as text (encoded words decoded), its
    fields as written, and its body as text and as bytes."""

    def __init__(self, data):
        self.message = email.message_from_bytes(data, policy=policy.compat32)
        self.body_bytes = data.split(b"\n\n", 1)[1]

    def text(self, name):
        value = self.message.get(name)
        if value is None:
            return None
        decoded = str(email.header.make_header(email.header.decode_header(value)))
        return " ".join(decoded.split())

    def raw(self, name):
        value = self.message.get(name)
        return None if value is None else " ".join(value.split())

    def body_text(self):
        charset = self.message.get_content_charset("us-ascii")
        return self.message.get_payload(decode=True).decode(charset)

    def display_name(self):
        name, address = email.utils.parseaddr(self.text("From"))
        return name or address


def read_posts(posts):
    return [Post(data) for _name, data in posts]


def encoded_word(text, charset):
    return text if text.isascii() else email.header.Header(text, charset).encode()


def header_block(fields):
    """An RFC 5322 header from (name, value) pairs whose value is not None."""
    return "".join("%s: %s\n" % (name, value) for name, value in fields if value is not None)


def digest_header(subject, charset, encoding, extra=()):
    return header_block([
        ("From", "%s-request@example.jp" % LIST),
        ("To", LIST_ADDRESS),
        ("Subject", subject),
        ("Date", DIGEST_DATE),
        ("Message-ID", "<digest.%s@example.jp>" % LIST),
        ("MIME-Version", "1.0"),
        ("Content-Type", "text/plain; charset=\"%s\"" % charset),
        ("Content-Transfer-Encoding", encoding),
    ] + list(extra)).encode("ascii")


def transfer_encoded(text, charset, encoding):
    data = text.encode(charset)
    if encoding == "quoted-printable":
        return quopri.encodestring(data)
    return data


def rfc1153_posts(posts, fields, body=None, number_lines=False):
    """The posts of a plain digest: each one's chosen fields (as (name, getter) pairs), an
    empty line and its body, the posts separated by 30 hyphens between empty lines."""
    sections = []
    for number, post in enumerate(posts, 1):
        lines = ["Message: %d\n" % number] if number_lines else []
        lines += ["%s: %s\n" % (name, value) for name, value in
                  ((name, getter(post)) for name, getter in fields) if value is not None]
        sections.append("".join(lines) + "\n" + (body or Post.body_text)(post).rstrip("\n")
                        + "\n")
    return ("\n" + HYPHENS_30 + "\n\n").join(sections)


def text_fields(*names):
    return [(name, lambda post, name=name: post.text(name)) for name in names]


def raw_fields(*names):
    return [(name, lambda post, name=name: post.raw(name)) for name in names]


# GNU Mailman 2.1: the catalogue strings of a Japanese and a German list.
MAILMAN_LANGUAGES = {
    "ja": {
        "charset": "iso-2022-jp", "codec": "iso2022_jp", "encoding": "7bit",
        "digest": "%s まとめ読み, 12 巻, 3 号" % LIST,
        "topics": "本日の話題:", "topics_count": "本日の話題 (%d 通)",
        "footer": "まとめ読みフッタ", "end": "以上: ",
        "masthead": "%s メーリングリストへの投稿は\n\t%s\nへ送ってください。\n\n"
                    "返信するときは、Subject を「Re: %s まとめ読み...」より\n"
                    "具体的なものにしてください。\n" % (LIST, LIST_ADDRESS, LIST),
    },
    "de": {
        "charset": "iso-8859-1", "codec": "iso-8859-1", "encoding": "quoted-printable",
        "digest": "%s Nachrichtensammlung, Band 12, Eintrag 3" % LIST,
        "topics": "Meldungen des Tages:",
        "footer": "Fußzeile der Nachrichtensammlung", "end": "Ende ",
        "masthead": "Beiträge für die Liste %s senden Sie bitte an\n\t%s\n\n"
                    "Wenn Sie antworten, ändern Sie bitte die Betreffzeile.\n"
                    % (LIST, LIST_ADDRESS),
    },
}
MAILMAN_FOOTER = "_______________________________________________\n%s mailing list\n%s\n" \
                 "http://example.jp/mailman/listinfo/%s\n" % (LIST, LIST_ADDRESS, LIST)


def mailman_topics(posts):
    lines = []
    for number, post in enumerate(posts, 1):
        entry = "%s (%s)" % (post.text("Subject"), post.display_name())
        lines += textwrap.wrap(entry, 60, initial_indent="%4d. " % number,
                               subsequent_indent="      ")
    return "\n".join(lines) + "\n"


def mailman21_plain(posts, language):
    """Mailman 2.1's plain digest: every post flattened into the list's charset, its
    fields decoded into it, the trailer over asterisks as many as its bytes in EUC-JP."""
    words = MAILMAN_LANGUAGES[language]
    posts = read_posts(posts)
    fields = text_fields("Date", "From", "Subject", "To", "Cc", "Message-ID", "Keywords") + \
        raw_fields("Content-Type")
    end_line = words["end"] + words["digest"]
    text = (words["masthead"] + "\n\n" + words["topics"] + "\n\n" + mailman_topics(posts) +
            "\n\n" + HYPHENS_70 + "\n\n" +
            rfc1153_posts(posts, fields, number_lines=True) + "\n" + HYPHENS_30 + "\n\n" +
            "Subject: " + words["footer"] + "\n\n" + MAILMAN_FOOTER + "\n" + HYPHENS_30 +
            "\n\n" + end_line + "\n" + "*" * len(end_line.encode("euc_jp")) + "\n")
    header = digest_header(encoded_word(words["digest"], words["charset"]), words["charset"],
                           words["encoding"], [("X-Mailman-Version", "2.1.39")])
    return header + b"\n" + transfer_encoded(text, words["codec"], words["encoding"])


def text_part(text, charset, codec, description=None):
    fields = [("Content-Type", "text/plain; charset=\"%s\"" % charset),
              ("MIME-Version", "1.0"), ("Content-Transfer-Encoding", "7bit"),
              ("Content-Description",
               None if description is None else encoded_word(description, charset))]
    return header_block(fields).encode("ascii") + b"\n" + text.encode(codec)


def multipart(boundary, parts, preamble=b""):
    body = preamble
    for part in parts:
        body += b"--" + boundary + b"\n" + part.rstrip(b"\n") + b"\n\n"
    return body + b"--" + boundary + b"--\n"


def rfc822_part(data):
    return b"Content-Type: message/rfc822\nMIME-Version: 1.0\n\n" + data


def with_field_at_header_end(data, field):
    header, body = data.split(b"\n\n", 1)
    return header + b"\n" + field.encode("ascii") + b"\n\n" + body


def mailman21_mime_ja(posts):
    """Mailman 2.1's MIME digest of a Japanese list: a masthead part, the topics part
    headed 本日の話題 (N 通), a multipart/digest of the posts as they came, each header
    ended with a Message: N line, and the footer part."""
    words = MAILMAN_LANGUAGES["ja"]
    read = read_posts(posts)
    digest_parts = [rfc822_part(with_field_at_header_end(data, "Message: %d" % number))
                    for number, (_name, data) in enumerate(posts, 1)]
    parts = [
        text_part(words["masthead"], words["charset"], words["codec"], words["digest"]),
        text_part(words["topics"] + "\n\n" + mailman_topics(read), words["charset"],
                  words["codec"], words["topics_count"] % len(posts)),
        b"Content-Type: multipart/digest; boundary=\"===inner==\"\nMIME-Version: 1.0\n\n" +
        multipart(b"===inner==", digest_parts),
        text_part(MAILMAN_FOOTER, words["charset"], words["codec"], words["footer"]),
    ]
    header = header_block([
        ("From", "%s-request@example.jp" % LIST), ("To", LIST_ADDRESS),
        ("Subject", encoded_word(words["digest"], words["charset"])), ("Date", DIGEST_DATE),
        ("Message-ID", "<mime-digest.%s@example.jp>" % LIST), ("MIME-Version", "1.0"),
        ("Content-Type", "multipart/mixed; boundary=\"===outer==\""),
        ("X-Mailman-Version", "2.1.39")]).encode("ascii")
    return header + b"\n" + multipart(b"===outer==", parts)


# fml 4 ("matome okuri"): the digest's own header, the same for every form.
def fml_header(first, last, part, parts, content_type="text/plain; charset=ISO-2022-JP"):
    return header_block([
        ("From", ADMIN_ADDRESS), ("To", LIST_ADDRESS),
        ("Subject", "Digest Articles %d-%d (%d/%d) (%s ML)" % (first, last, part, parts, LIST)),
        ("Date", DIGEST_DATE), ("Message-ID", "<20261221191556.matome.%s@example.jp>" % LIST),
        ("X-ML-Name", LIST), ("MIME-Version", "1.0"), ("Content-Type", content_type),
    ]).encode("ascii")


def fml_counts(posts):
    counts = [int(Post(data).raw("X-Mail-Count")) for _name, data in posts]
    return counts[0], counts[-1]


def fml_u_text(posts):
    """Each whole article after a From line naming the list's maintainer, the date in
    RFC 822 form; fml quotes no From line of the articles."""
    return b"".join(b"From %s %s\n" % (ADMIN_ADDRESS.encode(), DIGEST_DATE.encode()) + data +
                    b"\n" for _name, data in posts)


def fml_u(posts):
    return fml_header(*fml_counts(posts), 1, 1) + b"\n" + fml_u_text(posts)


def dash_stuffed(data):
    return b"".join(b"- " + line if line.startswith(b"-") else line
                    for line in data.splitlines(keepends=True))


def fml_b(posts):
    """RFC 934: each article after a Forwarded Message line, dashes stuffed, and no closing
    boundary after the last."""
    body = b"".join(b"\n------- Forwarded Message\n\n" + dash_stuffed(data)
                    for _name, data in posts)
    return fml_header(*fml_counts(posts), 1, 1) + b"\n" + body


def fml_d(posts):
    """The RFC 1153 form: fields in fml's order, the Subject decoded into raw JIS, bodies
    copied as they are, and a preamble from the list's admin address with no Message-ID."""
    first, last = fml_counts(posts)
    read = read_posts(posts)
    name = "(%s ML)" % LIST
    topics = "".join("\t%s\n" % post.text("Subject") for post in read)
    preamble = ("From: %s\nSubject: %s Digest V1 #3\n\n"
                "Articles %d-%d of the %s mailing list.\n" % (ADMIN_ADDRESS, name, first, last,
                                                              LIST))
    fields = raw_fields("From") + text_fields("Subject") + raw_fields(
        "Date", "X-Mail-Count", "Message-ID")
    end_line = "End of %s Digest V1 Issue #3" % name
    text = ("%s DIGEST\t%s\tVolume 1: Issue 3\n\nToday's Topics:\n%s%s\n\n" %
            (name, DIGEST_DATE, topics, HYPHENS_70) + preamble + "\n" + HYPHENS_30 + "\n\n" +
            rfc1153_posts(read, fields) + "\n" + HYPHENS_30 + "\n\n" + end_line + "\n" +
            "*" * len(end_line) + "\n")
    return fml_header(first, last, 1, 1) + b"\n" + text.encode("iso2022_jp")


def fml_mp(posts):
    parts = [rfc822_part(data) for _name, data in posts]
    return fml_header(*fml_counts(posts), 1, 1,
                      "multipart/mixed; boundary=\"fml-matome\"") + b"\n" + multipart(
        b"fml-matome", parts, b"This is a multipart digest of the %s mailing list.\n\n"
        % LIST.encode())


def uuencoded_lines(data, name):
    lines = [b"begin 600 " + name.encode() + b"\n"]
    lines += [binascii.b2a_uu(data[at:at + 45], backtick=True)
              for at in range(0, len(data), 45)]
    return lines + [b"`\n", b"end\n"]


def fml_gz_lines(posts):
    return uuencoded_lines(gzip.compress(fml_u_text(posts), mtime=0), "matome.gz")


def fml_gz(posts):
    """fml's default: the u text compressed with gzip, then uuencoded."""
    return fml_header(*fml_counts(posts), 1, 1, "text/plain") + b"\n" + b"".join(
        fml_gz_lines(posts))


def fml_gz_first_of_three(posts):
    """The first of the three mails a gz digest too large for one mail is sent in."""
    lines = fml_gz_lines(posts)
    share = (len(lines) + 2) // 3
    return fml_header(*fml_counts(posts), 1, 3, "text/plain") + b"\n" + b"".join(
        lines[:share])


def ezmlm_topics(posts):
    return "".join("\t%s\n\t\t%s\n" % (post.text("Subject"), post.display_name())
                   for post in posts)


def ezmlm_r(posts):
    """ezmlm-idx's RFC 1153 form: the line of 70 hyphens is followed by the first post's
    header with no empty line; the posts' fields as they were written."""
    read = read_posts(posts)
    fields = raw_fields("Date", "To", "From", "Cc", "Subject", "Message-ID", "Keywords")
    digest = "%s Digest 21 Dec 2026 10:15:56 -0000 Issue 3" % LIST
    text = ("%s\n\nTopics (messages 101 through %d):\n%s\nAdministrivia:\n\tnone\n\n%s\n" %
            (digest, 100 + len(read), ezmlm_topics(read), HYPHENS_70) +
            rfc1153_posts(read, fields) + "\n" + HYPHENS_30 + "\n\nEnd of %s Digest\n" % LIST +
            "*" * 35 + "\n")
    return digest_header(digest, "utf-8", "8bit") + b"\n" + text.encode("utf-8")


def ezmlm_m(posts):
    """ezmlm-idx's default MIME form: a multipart/digest whose first part holds the topics
    and the administrivia."""
    read = read_posts(posts)
    topics = ("Topics (messages 101 through %d):\n%s\nAdministrivia:\n\tnone\n" %
              (100 + len(read), ezmlm_topics(read)))
    parts = [b"Content-Type: text/plain; charset=utf-8\n\n" + topics.encode("utf-8")]
    parts += [data for _name, data in posts]
    header = header_block([
        ("From", "%s-help@example.jp" % LIST), ("To", LIST_ADDRESS),
        ("Subject", "%s Digest 21 Dec 2026 10:15:56 -0000 Issue 3" % LIST),
        ("Date", DIGEST_DATE), ("Message-ID", "<ezmlm-m.%s@example.jp>" % LIST),
        ("MIME-Version", "1.0"),
        ("Content-Type", "multipart/digest; boundary=\"ezmlm-digest\"")]).encode("ascii")
    body = multipart(b"ezmlm-digest", [part if part.startswith(b"Content-Type")
                                       else b"\n" + part for part in parts])
    return header + b"\n" + body


def spaced_rule(text):
    """Majordomo 2 writes a body line of 30 hyphens as a space and 29."""
    return "\n".join(" " + "-" * 29 if line == HYPHENS_30 else line
                     for line in text.split("\n"))


def majordomo2(posts):
    read = read_posts(posts)
    fields = raw_fields("Date", "From", "To", "Cc", "Subject", "Message-ID", "Keywords",
                        "Summary")
    subject = "[%s] elena discussion V1 #3" % LIST
    topics = "".join("  %d. %s\n       by %s\n" % (number, post.text("Subject"),
                                                 post.display_name())
                     for number, post in enumerate(read, 1))
    text = ("%s\n\nMessages in this Issue:\n%s\n%s\n\n" % (subject, topics, HYPHENS_70) +
            rfc1153_posts(read, fields, body=lambda post: spaced_rule(post.body_text())) +
            "\n" + HYPHENS_30 + "\n\nEnd of %s\n" % subject + "*" * 10 + "\n")
    return digest_header(subject, "utf-8", "8bit") + b"\n" + text.encode("utf-8")


def majordomo1(posts):
    """Majordomo 1's digest: a centred title, the posts' Date, From and Subject (no
    Message-ID), bodies dash-stuffed."""
    read = read_posts(posts)
    subject = "%s V1 #123" % LIST
    topics = "".join("  %s\n" % post.raw("Subject") for post in read)
    text = ("%s\n\nIn This Issue:\n%s\n%s\n\n" % (subject.center(72).rstrip(), topics,
                                                  HYPHENS_70) +
            rfc1153_posts(read, raw_fields("Date", "From", "Subject"),
                          body=lambda post: dash_stuffed(post.body_bytes).decode("iso2022_jp")) +
            "\n" + HYPHENS_30 + "\n\nEnd of %s\n" % subject + "*" * 20 + "\n")
    return digest_header(subject, "iso-2022-jp", "7bit") + b"\n" + text.encode("iso2022_jp")


def ecartis(posts):
    read = read_posts(posts)
    subject = "%s Digest V1 #3" % LIST
    topics = "".join("  %s\n" % post.raw("Subject") for post in read)
    text = ("%s\n\nIn This Issue:\n%s\n%s\n\n" % (subject.center(72).rstrip(), topics,
                                                  HYPHENS_70) +
            rfc1153_posts(read, raw_fields("Date", "From", "Subject")) + "\n" + HYPHENS_30 +
            "\n\nEnd of %s\n" % subject + "*" * len("End of " + subject) + "\n")
    return digest_header(subject, "utf-8", "8bit") + b"\n" + text.encode("utf-8")

