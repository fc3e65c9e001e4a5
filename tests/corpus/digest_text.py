"""A producer's digest read as lines, with where each of its posts lies, so that it can be
damaged the ways mail is damaged and written back as the producer would have sent it.

The digest's text is its body as a reader sees the lines: the base64 or quoted-printable
body decoded, fml's uuencoded gzip file inflated. Each post is found by a field of its
expected split message (its Message-ID, else its Date) and starts at the separator before
that field: the layouts differ only in what a separator line and the closing line are.
"""

import base64
import binascii
import gzip
import quopri
import re
from dataclasses import dataclass

HEADER_END = re.compile(rb"\r?\n\r?\n")
UU_BEGIN = re.compile(rb"^begin [0-7]{3} \S+\.gz\r?$", re.M)
UU_LINE_BYTES = 45


def content(line):
    return line.rstrip(b"\r\n")


def header_field(header, name):
    """The first line of the field `name`'s value in `header` (bytes), or None."""
    match = re.search(rb"^" + name + rb":[ \t]*(.*?)\r?$", header, re.M | re.I)
    return match.group(1).strip() if match else None


# ---------------------------------------------------------------- the digest's body as text
class PlainBody:
    """A body whose lines are the text: a text digest in 7bit or 8bit, or a MIME digest."""

    def __init__(self, body):
        self.text = body

    def wrap(self, text):
        return text


class Base64Body:
    def __init__(self, body):
        self.crlf = b"\r\n" in body
        self.text = base64.b64decode(body)

    def wrap(self, text):
        encoded = base64.encodebytes(text)
        return encoded.replace(b"\n", b"\r\n") if self.crlf else encoded


class QuotedPrintableBody:
    def __init__(self, body):
        self.text = quopri.decodestring(body)

    def wrap(self, text):
        return quopri.encodestring(text)


class UuencodedGzipBody:
    """fml's compressed digest: the text gzipped, then uuencoded between begin and end."""

    def __init__(self, body):
        begin = UU_BEGIN.search(body)
        self.before = body[:begin.end() + 1]
        lines = body[begin.end() + 1:].splitlines(keepends=True)
        end = next(i for i, line in enumerate(lines) if content(line) == b"end")
        data = b"".join(binascii.a2b_uu(line) for line in lines[:end] if content(line))
        self.text = gzip.decompress(data)
        self.end_line = lines[end]
        self.after = b"".join(lines[end + 1:])

    def wrap(self, text, with_end=True):
        data = gzip.compress(text, mtime=0)
        encoded = b"".join(binascii.b2a_uu(data[at:at + UU_LINE_BYTES], backtick=True)
                           for at in range(0, len(data), UU_LINE_BYTES))
        end = self.end_line if with_end else b""
        return self.before + encoded + b"`\n" + end + self.after


def read_body(header, body):
    if UU_BEGIN.search(body):
        return UuencodedGzipBody(body)
    encoding = (header_field(header, rb"Content-Transfer-Encoding") or b"").lower()
    if encoding == b"base64":
        return Base64Body(body)
    if encoding == b"quoted-printable":
        return QuotedPrintableBody(body)
    return PlainBody(body)


# ---------------------------------------------------------------- the layouts' lines
def is_rfc1153_separator(line):
    return content(line) == b"-" * 30


def is_rfc934_separator(line):
    return content(line).startswith(b"------- ") and not is_rfc934_closing(line)


def is_rfc934_closing(line):
    return content(line).startswith(b"------- End of Forwarded Message")


FML_MBOX_SEPARATOR = re.compile(rb"From \S+@\S+ ")


def is_fml_mbox_separator(line):
    return FML_MBOX_SEPARATOR.match(line) is not None


def is_list_service_separator(line):
    return len(content(line)) >= 72 and set(content(line)) == {ord("_")}


def is_footer_after(lines, separator):
    """Mailman's footer: a section whose header is the one line "Subject: ..."."""
    at = separator + 1
    while at < len(lines) and not content(lines[at]):
        at += 1
    return (at + 1 < len(lines) and content(lines[at]).startswith(b"Subject:")
            and not content(lines[at + 1]))


@dataclass
class Post:
    start: int  # its separator's first line
    field: int  # the line of the field it was found by
    body: int  # its body's first line
    end: int  # the line after it: the next post's separator, or the closing's


class Layout:
    """How a layout's posts are separated and how its last one ends."""

    def __init__(self, is_separator):
        self.is_separator = is_separator

    def is_first_separator(self, line):
        """The separator before the first post, which may be a rule of its own."""
        return self.is_separator(line)

    def last_post_end(self, lines, last_field):
        """The line where the last post ends, and the closing lines (a range) or None."""
        raise NotImplementedError


class Rfc1153Layout(Layout):
    """Mailman's plain digest, ezmlm-idx, fml's d form, nmh's forw -digest, Palmware-ML: the
    last post ends at the separator before the footer or the trailer, and the trailer's
    lines after the last separator close the digest."""

    def is_first_separator(self, line):
        # The contents end in a longer rule: 70 hyphens (Mailman, ezmlm-idx), 60 (nmh).
        return len(content(line)) >= 30 and set(content(line)) == {ord("-")}

    def last_post_end(self, lines, last_field):
        separators = [i for i in range(last_field, len(lines)) if self.is_separator(lines[i])]
        last = separators[-1]
        end = separators[-2] if len(separators) > 1 and is_footer_after(
            lines, separators[-2]) else last
        closing = [i for i in range(last + 1, len(lines)) if content(lines[i])]
        return end, (closing[0], closing[-1] + 1) if closing else None


class ClosingLineLayout(Layout):
    """A layout whose posts end at a closing line: RFC 934's end line, a MIME boundary's
    closing delimiter, the list-service digest's separator after its last post. Without
    one (fml's RFC 934 form) the last post runs to the end of the text."""

    def __init__(self, is_separator, is_closing):
        super().__init__(is_separator)
        self.is_closing = is_closing

    def last_post_end(self, lines, last_field):
        for i in range(last_field, len(lines)):
            if self.is_closing(lines[i]):
                run = i
                while run < len(lines) and self.is_closing(lines[run]):
                    run += 1
                return i, (i, run)
        return len(lines), None


class MimeLayout(ClosingLineLayout):
    """A MIME digest: its posts' separators are the delimiters of the multipart that holds
    them, learnt from the line before the first post."""

    def __init__(self):
        super().__init__(None, None)

    def learn(self, header, lines, first_field):
        declared = set(re.findall(rb'boundary="?([^";\r\n]+)"?', header + b"".join(lines), re.I))
        for i in range(first_field, -1, -1):
            line = content(lines[i])
            if line.startswith(b"--") and line[2:] in declared:
                delimiter = line
                self.is_separator = lambda candidate: content(candidate) == delimiter
                self.is_closing = lambda candidate: content(candidate) == delimiter + b"--"
                return
        raise ValueError("no boundary before the first post")


def layout_named(name):
    return {
        "rfc1153": lambda: Rfc1153Layout(is_rfc1153_separator),
        "rfc934": lambda: ClosingLineLayout(is_rfc934_separator, is_rfc934_closing),
        "fml-mbox": lambda: ClosingLineLayout(is_fml_mbox_separator, lambda line: False),
        "list-service": lambda: ClosingLineLayout(is_list_service_separator,
                                                  is_list_service_separator),
        "mime": MimeLayout,
    }[name]()


# ---------------------------------------------------------------- the digest
def finding_field(message):
    """The field of an expected split message that finds its post in the digest."""
    header = HEADER_END.split(message, 1)[0]
    for name in (rb"Message-ID", rb"Date"):
        value = header_field(header, name)
        if value:
            return name, value
    raise ValueError("a split message without Message-ID and Date")


class Digest:
    def __init__(self, raw, layout_name, expected):
        end = HEADER_END.search(raw)
        self.header = raw[:end.start()]
        self.header_end = raw[end.start():end.end()]
        self.body = read_body(self.header, raw[end.end():])
        self.lines = self.body.text.splitlines(keepends=True)
        self.line_end = b"\r\n" if self.lines[0].endswith(b"\r\n") else b"\n"
        self.layout = layout_named(layout_name)
        self.posts = self._find_posts(expected)

    def _field_line(self, message, after):
        name, value = finding_field(message)
        pattern = re.compile(rb"[ \t]*" + name + rb":[ \t]*" + re.escape(value) + rb"[ \t]*\r?\n?$",
                             re.I)
        for i in range(after, len(self.lines)):
            if pattern.match(self.lines[i]):
                return i
        raise ValueError(f"no line {name.decode()}: {value.decode('ascii', 'replace')}")

    def _find_posts(self, expected):
        fields = []
        for message in expected:
            fields.append(self._field_line(message, fields[-1] + 1 if fields else 0))
        if isinstance(self.layout, MimeLayout):
            self.layout.learn(self.header, self.lines, fields[0])
        starts = []
        for i, field in enumerate(fields):
            floor = fields[i - 1] if i else -1
            is_separator = self.layout.is_separator if i else self.layout.is_first_separator
            start = next((at for at in range(field, floor, -1) if is_separator(self.lines[at])),
                         None)
            if start is None:
                raise ValueError(f"no separator before post {i + 1}")
            while start - 1 > floor and self.layout.is_separator(self.lines[start - 1]):
                start -= 1
            starts.append(start)
        last_end, self.closing = self.layout.last_post_end(self.lines, fields[-1])
        ends = starts[1:] + [last_end]
        return [Post(start, field, self._body_line(field), end)
                for start, field, end in zip(starts, fields, ends)]

    def _body_line(self, field):
        at = field
        while content(self.lines[at]):
            at += 1
        return at + 1

    def message(self, lines, **wrap):
        """The digest as the producer would send it, its text made of `lines`."""
        return self.header + self.header_end + self.body.wrap(b"".join(lines), **wrap)

    def with_line_ends(self, text):
        """LF-ended text with this digest's line ends."""
        return text.replace(b"\n", self.line_end)
