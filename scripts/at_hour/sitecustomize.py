# Read by every Python interpreter that scripts/test --at starts (it puts this folder first on
# PYTHONPATH). The clock library preloaded there breaks Python's own sleeps (time.sleep fails with
# EINVAL while the monotonic clock is left unfaked), so the interpreter of a script test runs at the
# real time: it starts itself again without the library, and hands the library back to the programs
# it starts, which run at the faked time as the test programs do.
import os
import sys

_library = os.environ.get("KESTRUNE_AT_PRELOAD", "")
if _library:
    _preloaded = [p for p in os.environ.get("LD_PRELOAD", "").split(":") if p]
    if _library in _preloaded:
        os.environ["LD_PRELOAD"] = ":".join(p for p in _preloaded if p != _library)
        if not os.environ["LD_PRELOAD"]:
            del os.environ["LD_PRELOAD"]
        sys.stdout.flush()
        sys.stderr.flush()
        os.execv(sys.executable, [sys.executable] + sys.orig_argv[1:])
    os.environ["LD_PRELOAD"] = ":".join([_library] + _preloaded)
