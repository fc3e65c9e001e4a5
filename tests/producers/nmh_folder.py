"""An MH folder of posts in a HOME of its own, and nmh's programs run on it; a draft nmh
builds becomes the message sent as post(8) would make it."""

import os
import subprocess

NMH_BIN = "/usr/bin/mh"


class Nmh:
    def __init__(self, home, posts):
        self.home = home
        self.mail = os.path.join(home, "Mail")
        os.makedirs(os.path.join(self.mail, "inbox"))
        with open(os.path.join(home, ".mh_profile"), "w") as profile:
            profile.write("Path: Mail\nLocal-Mailbox: Forwarder <forwarder@example.org>\n")
        for number, (_name, data) in enumerate(posts, 1):
            with open(os.path.join(self.mail, "inbox", str(number)), "wb") as out:
                out.write(data)
        self.env = dict(os.environ, HOME=home, MH=os.path.join(home, ".mh_profile"),
                        PATH=NMH_BIN + ":" + os.environ.get("PATH", ""))

    def run(self, *command):
        subprocess.run(command, env=self.env, cwd=self.home, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)

    def draft_path(self):
        return os.path.join(self.mail, "draft")

    def take_draft(self):
        with open(self.draft_path(), "rb") as draft:
            data = draft.read()
        os.remove(self.draft_path())
        return as_posted(data)


def as_posted(draft):
    lines = draft.split(b"\n")
    message = []
    in_header = True
    for line in lines:
        if in_header and line.startswith(b"Fcc:"):
            continue
        if in_header and (line == b"" or line.strip(b"-") == b""):
            in_header = False
            message.append(b"")
            continue
        message.append(line)
    return b"\n".join(message)
