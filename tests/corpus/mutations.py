"""The ways a digest is damaged in the mail, each with the posts the damaged digest still
holds and what the host must do with it.

An outcome is exact (exit 0, the count shown, the posts the digest holds stored byte for
byte as the whole digest's split stores them) or warned (exit 1, a warning box, every post
the digest still holds stored whole as far as it goes, none missing, none merged into
another). Where the digest gives no means to tell (no contents, no stated count), either
is right.
"""

from dataclasses import dataclass, field

from digest_text import HEADER_END, UuencodedGzipBody, content, header_field
from host_split import SPLIT_STATUS, WARNED_STATUS, count_box

EXACT = "exact"
WARNED = "warned"
EXACT_OR_WARNED = "exact or warned"
# A cut the digest leaves no trace of (a form with no closing line, a count the cut keeps):
# every post stored, the cut one as far as the digest goes, told or not.
STORED_AS_FAR_AS_IT_GOES = "stored as far as it goes"


@dataclass
class Held:
    """A post the damaged digest holds: its expected split message, and how much of it."""
    message: bytes
    whole: bool = True  # False: cut where the digest ends, stored as far as it goes
    kept_lines: int = 0  # cut: how many lines of its body the digest still holds
    trailing: bool = False  # the digest's closing lost: what follows may be stored with it
    merged_with: bytes = None  # its separator lost: the next post may be stored inside it


@dataclass
class Mutated:
    message: bytes
    held: list = field(default_factory=list)
    outcome: str = EXACT


def middle(digest):
    """The post the mutations take: one in the middle, never the last of two or more."""
    return (len(digest.posts) - 1) // 2


def without_final_empty_lines(lines):
    end = len(lines)
    while end and not content(lines[end - 1]):
        end -= 1
    return lines[:end]


def without_post(digest, expected, listed, k):
    """Post `k` and its separator taken out."""
    post = digest.posts[k]
    lines = digest.lines[:post.start] + digest.lines[post.end:]
    if post.end == len(digest.lines):
        # A digest with no closing ends as its producer ends the last post's text, with as
        # many empty lines as the whole digest ends with.
        lines = without_final_empty_lines(lines) + digest.lines[len(
            without_final_empty_lines(digest.lines)):]
    held = [Held(m) for i, m in enumerate(expected) if i != k]
    return Mutated(digest.message(lines), held, WARNED if listed else EXACT_OR_WARNED)


def remove_post(digest, expected, listed):
    """The middle post taken out."""
    return without_post(digest, expected, listed, middle(digest))


def remove_last_post(digest, expected, listed):
    """The last post taken out: the one before it then ends where the digest closes."""
    return without_post(digest, expected, listed, len(digest.posts) - 1)


def remove_separator(digest, expected, listed):
    """The separator before the middle post (or the second) taken out: the post runs on
    into the one before it."""
    if len(digest.posts) < 2:
        return None
    k = max(1, middle(digest))
    post = digest.posts[k]
    separator_end = post.start
    while digest.layout.is_separator(digest.lines[separator_end]):
        separator_end += 1
    lines = digest.lines[:post.start] + digest.lines[separator_end:]
    held = [Held(m) for m in expected]
    held[k - 1].merged_with = held.pop(k).message
    return Mutated(digest.message(lines), held, WARNED if listed else EXACT_OR_WARNED)


def cut_short(digest, expected, listed):
    """The digest cut halfway through its last post's body: its closing lost with it."""
    last = digest.posts[-1]
    cut = last.body + max(1, (last.end - last.body) // 2)
    held = [Held(m) for m in expected]
    held[-1].whole = False
    held[-1].kept_lines = cut - last.body
    return Mutated(digest.message(digest.lines[:cut]), held, WARNED)


def duplicate_post(digest, expected, listed):
    """The middle post present twice, one after the other."""
    k = middle(digest)
    post = digest.posts[k]
    lines = digest.lines[:post.end] + digest.lines[post.start:post.end] + digest.lines[post.end:]
    held = [Held(m) for m in expected]
    held.insert(k, Held(expected[k]))
    return Mutated(digest.message(lines), held, WARNED if listed else EXACT_OR_WARNED)


def lose_closing_line(digest, expected, listed):
    """The line that closes the digest taken out; none where the producer writes none."""
    if digest.closing:
        start, end = digest.closing
        message = digest.message(digest.lines[:start] + digest.lines[end:])
    elif isinstance(digest.body, UuencodedGzipBody):
        message = digest.message(digest.lines, with_end=False)
    else:
        return None
    held = [Held(m) for m in expected]
    held[-1].trailing = True
    return Mutated(message, held, WARNED)


def outlook_paste(pasted_header, pasted_text):
    """A reply as Outlook writes it above the digest it answers, pasted unquoted."""
    fields = b"".join(
        label + b": " + (header_field(pasted_header, name) or b"") + b"\n"
        for label, name in ((b"From", rb"From"), (b"Sent", rb"Date"), (b"To", rb"To"),
                            (b"Subject", rb"Subject")))
    return (b"Thanks, that answers it. The digest is below.\n\n-----Original Message-----\n" +
            fields + b"\n" + pasted_text.replace(b"\r\n", b"\n"))


def stuffed(text):
    """Text as an RFC 934 producer writes it: a line that begins with "-" gets "- "."""
    return b"".join(b"- " + line if line.startswith(b"-") else line
                    for line in text.splitlines(keepends=True))


def spaced_rules(text):
    """Text as Majordomo 2 and Sympa write it: a line of 30 hyphens becomes " " and 29."""
    return b"".join(b" " + line[1:] if content(line) == b"-" * 30 else line
                    for line in text.splitlines(keepends=True))


def trimmed(text):
    """Text as Sympa's plain digest writes it: no spaces or tabs at the ends of lines."""
    return b"".join(content(line).rstrip(b" \t") + line[len(content(line)):]
                    for line in text.splitlines(keepends=True))


def unchanged(text):
    return text


@dataclass
class BodyLines:
    """How a producer writes a post's lines into its digest, and how the split stores them."""
    in_digest: object = unchanged
    stored: object = unchanged


COPIED = BodyLines()
DASH_STUFFED = BodyLines(in_digest=stuffed)
SPACED_RULES = BodyLines(spaced_rules, spaced_rules)
SPACED_AND_TRIMMED = BodyLines(lambda text: trimmed(spaced_rules(text)),
                               lambda text: trimmed(spaced_rules(text)))


def plain_text_post(message):
    """True for a split message whose body is its text as the digest holds it."""
    header = HEADER_END.split(message, 1)[0]
    encoding = (header_field(header, rb"Content-Transfer-Encoding") or b"").lower()
    kind = (header_field(header, rb"Content-Type") or b"").lower()
    return encoding not in (b"base64", b"quoted-printable") and not kind.startswith(b"multipart")


def paste_digest(digest, expected, listed, paste, body_lines):
    """A whole digest, `paste` (its header and text), pasted into the body of a post."""
    count = len(digest.posts)
    k = next((i % count for i in range(middle(digest), middle(digest) + count)
              if plain_text_post(expected[i % count])), None)
    if k is None:
        return None
    reply = outlook_paste(*paste)
    in_digest = digest.with_line_ends(body_lines.in_digest(reply))
    body = digest.posts[k].body
    lines = digest.lines[:body] + in_digest.splitlines(keepends=True) + digest.lines[body:]
    header, rest = expected[k].split(b"\n\n", 1)
    held = [Held(m) for m in expected]
    held[k] = Held(header + b"\n\n" + body_lines.stored(reply) + rest)
    return Mutated(digest.message(lines), held, EXACT)


def whole(digest, expected, listed):
    """The digest written back unchanged (decoded and encoded again where it was)."""
    return Mutated(digest.message(digest.lines), [Held(m) for m in expected], EXACT)


MUTATIONS = {
    "whole": whole,
    "post-removed": remove_post,
    "last-post-removed": remove_last_post,
    "separator-removed": remove_separator,
    "cut-short": cut_short,
    "post-duplicated": duplicate_post,
    "digest-pasted": paste_digest,
    "closing-lost": lose_closing_line,
}


# ---------------------------------------------------------------- judging what was stored
def without_final_newlines(message):
    return message.rstrip(b"\n")


def matches(stored, held):
    if held.whole and not held.trailing:
        return stored == held.message
    if not held.whole:
        # Cut: its header and the body as far as the digest goes, and no other text.
        header, body = held.message.split(b"\n\n", 1)
        kept = header + b"\n\n" + b"".join(body.splitlines(keepends=True)[:held.kept_lines])
        return (stored.startswith(without_final_newlines(kept)) and
                held.message.startswith(without_final_newlines(stored)))
    return stored.startswith(without_final_newlines(held.message))


def merges_both(stored, held):
    """One message for a post and the next whose separator was lost: both texts in it."""
    _, next_body = held.merged_with.split(b"\n\n", 1)
    return (stored.startswith(without_final_newlines(held.message)) and
            without_final_newlines(next_body) in stored)


def sequence_problems(stored, held, twice_stored_once):
    """What keeps `stored` from being the posts `held`, in order: each stored whole (as far
    as it goes), the two posts of a lost separator as two or as one holding both, and, when
    `twice_stored_once`, a post present twice stored once or twice; nothing else."""
    at = 0
    for number, h in enumerate(held, 1):
        if h.merged_with is not None:
            pair = stored[at:at + 2]
            if len(pair) == 2 and matches(pair[0], Held(h.message)) and matches(
                    pair[1], Held(h.merged_with)):
                at += 2
                continue
            if at < len(stored) and merges_both(stored[at], h):
                at += 1
                continue
        elif at < len(stored) and matches(stored[at], h):
            at += 1
            continue
        if twice_stored_once and number > 1 and held[number - 2].message == h.message:
            continue
        if at == len(stored):
            return [f"post {number} of those the digest holds is missing"]
        return [f"message {at + 1} is not post {number} of those the digest holds"
                " (merged, cut or changed)"]
    if at < len(stored):
        return [f"message {at + 1} and after are none of the posts (merged or extra)"]
    return []


def exact_problems(stored, held):
    """What is wrong with `stored` for an exact split of `held`; empty when nothing is."""
    if any(not h.whole for h in held):
        return ["the digest is cut: no split of it is exact"]
    return sequence_problems(stored, held, twice_stored_once=False)


def warned_problems(stored, held):
    """What is wrong with `stored` for a warned split of `held`: every post the digest holds
    stored whole as far as it goes, a post present twice once or twice."""
    return sequence_problems(stored, held, twice_stored_once=True)


def judge(result, mutated):
    """The problems of a host's split of a mutated digest; empty when it did right."""
    exact = []
    if result.status != SPLIT_STATUS:
        exact.append(f"exit {result.status}")
    if result.boxes != [count_box(len(result.stored))]:
        exact.append("the count box missing")
    exact += exact_problems(result.stored, mutated.held)
    warned = []
    if result.status != WARNED_STATUS:
        warned.append(f"exit {result.status}")
    if len(result.boxes) != 1 or not result.boxes[0].startswith("result (warning): "):
        warned.append("no warning box")
    warned += warned_problems(result.stored, mutated.held)
    if mutated.outcome == EXACT:
        return exact
    if mutated.outcome == WARNED:
        return warned
    if mutated.outcome == STORED_AS_FAR_AS_IT_GOES:
        return warned_problems(result.stored, mutated.held)
    # Either will do: what went wrong is told by the exit status the host chose.
    if not exact or not warned:
        return []
    return exact if result.status == SPLIT_STATUS else warned
