"""What the scripts that run the real programs share: a private X display
(xsession), Wine with its environment (wine), starting either program and
reading its window (programs), the end-to-end play-through (playthrough), a
sound server of our own with its recorder (pulse) and the damaged pictures and
sounds (media).

Scripts find this package through PYTHONPATH set to the checkout (CMake sets
it for the tests); the package's own commands run as `python3 -m harness.X`.
"""

import os
import subprocess

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The game's own media/: the tile picture and the two sounds.
MEDIA = os.path.join(REPO, "media")


def stop(proc, grace=5):
    """Ends a process we started: asked first, killed after `grace` seconds."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
