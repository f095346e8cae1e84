"""What every test of the page sets up first: the repository's harness and
web/serve.py on the import path, beside the tests' own modules.

    import pages  # noqa: F401 (first, before the harness and serve)
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
for folder in (os.path.join(ROOT, "web"), ROOT, HERE):
    if folder not in sys.path:
        sys.path.insert(0, folder)
