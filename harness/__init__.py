"""What the scripts that run the real programs share: a private X display
(xsession), Wine with its environment (wine), starting either program and
reading its window (programs), the end-to-end play-through with the board
read off screenshots and the waits on the screen (playthrough), a sound
server of our own with its recorder (pulse), the golden text lines
(text_golden), the damaged pictures and sounds and the one reader of a 24-bit
bitmap (media), and what the package checks share (checks).
The C++ half of harness/ (program_run, board_cells) is for the native
tests, benchmarks and fuzzers and is no part of this package.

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
