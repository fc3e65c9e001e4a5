"""Runs the stand-in host's split on one message and reads back what it stored."""

import os
import shutil
import subprocess
from dataclasses import dataclass, field

# The box the host shows for a message it leaves whole.
NOT_A_DIGEST_BOX = "result (warning): ばらし対象ではなさそうです"
# The host's exit status for a count shown in an information box, and for a warning.
SPLIT_STATUS = 0
WARNED_STATUS = 1


def count_box(count):
    """The box of a split that made `count` messages, as the digest says it holds."""
    return f"result (information): {count} 個のメッセージにばらしました"


# What the host writes on standard output (-v) for a message it took back.
TAKEN_BACK = "not stored after all: "


@dataclass
class Split:
    status: int
    boxes: list = field(default_factory=list)  # the message-box lines, in order
    stored: list = field(default_factory=list)  # the stored messages' bytes, in order

    def describe(self):
        boxes = "; ".join(self.boxes) or "no box"
        return f"exit {self.status}, {len(self.stored)} stored, {boxes}"


def split(host, message, folder):
    """Splits the file `message` into the Maildir `folder` (emptied first)."""
    shutil.rmtree(folder, ignore_errors=True)
    run = subprocess.run([host, "split", "--folder", folder, "-v", message],
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    paths = []
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        if line.startswith(TAKEN_BACK):
            paths.remove(line[len(TAKEN_BACK):])
        else:
            paths.append(line)
    boxes = []
    for line in run.stderr.decode("utf-8", "replace").splitlines():
        if line.startswith("tessarune: "):
            continue
        # A box's text may hold several lines (what is wrong, one line each): a line that
        # begins no box goes on with the one before.
        if boxes and not line.startswith("result ("):
            boxes[-1] += "; " + line
        else:
            boxes.append(line)
    stored = []
    for path in paths:
        with open(path if os.path.isabs(path) else os.path.join(os.getcwd(), path), "rb") as f:
            stored.append(f.read())
    return Split(run.returncode, boxes, stored)


def lf_line_ends(data):
    """The store picks the line ends it writes; messages are compared without them."""
    return data.replace(b"\r\n", b"\n")
