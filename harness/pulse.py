"""A PulseAudio server of our own for the sound checks: one null sink, on a
private runtime folder that no other program knows, and a recorder of the
sink's monitor (parec). The user's own sound server is never asked anything.

Needs Debian's pulseaudio and pulseaudio-utils (scripts/bootstrap).
"""

import array
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import harness

RATE = 44100  # the recording: mono, 16-bit, at the media's own rate
SINK = "vorlani_check"


class Server:
    """pulseaudio started in a fresh folder with nothing but a socket in its
    runtime folder and the null sink. client_env() is what a program needs to
    play to it; absent_env() points a program at a server that isn't there.
    As a context it ends the server and removes the folder."""

    def __init__(self):
        for tool in ("pulseaudio", "pactl", "parec"):
            if not shutil.which(tool):
                raise RuntimeError(f"no {tool}: scripts/bootstrap installs pulseaudio and pulseaudio-utils")
        self.dir = tempfile.mkdtemp(prefix="vorlani-pulse-")
        self.runtime = os.path.join(self.dir, "runtime")
        home = os.path.join(self.dir, "home")
        os.mkdir(self.runtime, 0o700)
        os.mkdir(home, 0o700)
        self.socket = os.path.join(self.runtime, "native")
        script = os.path.join(self.dir, "server.pa")
        with open(script, "w") as f:
            f.write(f"load-module module-native-protocol-unix socket={self.socket} auth-anonymous=1\n"
                    f"load-module module-null-sink sink_name={SINK} rate={RATE} channels=2\n"
                    f"set-default-sink {SINK}\n")
        # A client must neither start a server of its own nor read the user's
        # settings.
        self.client_conf = os.path.join(self.dir, "client.conf")
        with open(self.client_conf, "w") as f:
            f.write("autospawn = no\n")
        self.log = open(os.path.join(self.dir, "server.log"), "w+")
        self._server_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                            "XDG_RUNTIME_DIR": self.runtime, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                            "LANG": "C"}
        # Its threads ahead of a busy machine's where it may (as root): a sink
        # that renders late plays the gaps it finds in a stream as silence,
        # and the recording then holds dropouts no player would hear. Where it
        # may not, it says so in its log and runs as it is.
        self._argv = ["pulseaudio", "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                      "--system=no", "--realtime=yes", "--high-priority=yes", "--log-target=stderr"]
        self._start()

    def _start(self):
        self.proc = subprocess.Popen(self._argv, env=self._server_env, stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=self.log)
        try:
            self._wait_ready()
        except BaseException:
            self.close()
            raise

    def restart(self):
        """Kills the server, as a crash would, and starts it again on the same
        socket: what a player's sound server does when it restarts. A
        Recorder of the old one has stopped hearing."""
        self.kill()
        self._start()

    def kill(self, socket_too=False):
        """Kills the server as a crash would. Its socket stays, refusing
        connections (a server that is down), unless `socket_too`: then no
        server was ever there. start() brings it back on the same socket."""
        self.proc.kill()
        self.proc.wait()
        if socket_too and os.path.exists(self.socket):
            os.remove(self.socket)

    def start(self):
        """Starts the server again after kill()."""
        self._start()

    def freeze(self, frozen=True):
        """Stops the server where it is (SIGSTOP), as one that hangs: its
        socket takes connections and nothing answers; or lets it go on."""
        self.proc.send_signal(signal.SIGSTOP if frozen else signal.SIGCONT)

    def _wait_ready(self):
        deadline = time.monotonic() + 15
        while True:
            if self.proc.poll() is not None:
                raise RuntimeError(f"pulseaudio ended with code {self.proc.returncode}:\n{self.server_log()}")
            if os.path.exists(self.socket):
                r = subprocess.run(["pactl", "info"], env=self.client_env(os.environ), capture_output=True)
                if r.returncode == 0:
                    return
            if time.monotonic() > deadline:
                raise RuntimeError(f"pulseaudio did not answer within 15 s:\n{self.server_log()}")
            time.sleep(0.05)

    def server_log(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()[-2000:]

    def _env(self, base, socket):
        return dict(base, PULSE_SERVER=f"unix:{socket}", PULSE_CLIENTCONFIG=self.client_conf,
                    PULSE_COOKIE=os.path.join(self.dir, "cookie"), XDG_RUNTIME_DIR=self.runtime)

    def client_env(self, base=None):
        """`base` (by default {}) with this server as the one to play to."""
        return self._env(base or {}, self.socket)

    def absent_env(self, base=None):
        """`base` with a sound server that doesn't exist: no socket answers."""
        return self._env(base or {}, os.path.join(self.runtime, "absent"))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.proc.poll() is None:
            self.freeze(False)
        harness.stop(self.proc)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Recorder:
    """Records the null sink's monitor from now on: mono 16-bit samples at
    RATE, read as they come. The sink plays silence while nothing else plays,
    so the count of samples so far is the time since the recording began.
    stop() ends it and gives the samples (an array of signed 16-bit)."""

    def __init__(self, server):
        self.proc = subprocess.Popen(
            ["parec", f"--device={SINK}.monitor", "--format=s16le", f"--rate={RATE}", "--channels=1",
             "--latency-msec=10", "--raw"],
            env=server.client_env(os.environ), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)
        self.data = bytearray()
        self.arrivals = []  # (time.monotonic(), samples so far) at each read
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        # Ready once the first samples have arrived.
        deadline = time.monotonic() + 10
        while self.samples() == 0:
            if time.monotonic() > deadline or self.proc.poll() is not None:
                self.stop()
                raise RuntimeError("parec recorded nothing within 10 s")
            time.sleep(0.01)

    def _read(self):
        while True:
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                return
            with self.lock:
                self.data += chunk
                self.arrivals.append((time.monotonic(), len(self.data) // 2))

    def samples(self):
        """How many samples have been recorded so far."""
        with self.lock:
            return len(self.data) // 2

    def arrived(self, sample):
        """When sample number `sample` reached us (time.monotonic()): the
        time of the read that brought it, less the samples read with it that
        came after it. Later than the sink played it by the recorder's own
        delay (some milliseconds, the same for every sound); None if it
        hasn't come yet."""
        with self.lock:
            for at, count in self.arrivals:
                if count > sample:
                    return at - (count - 1 - sample) / RATE
        return None

    def snapshot(self):
        """The samples recorded so far, while the recording goes on."""
        with self.lock:
            raw = bytes(self.data[:len(self.data) // 2 * 2])
        return self._samples(raw)

    def stop(self):
        harness.stop(self.proc)
        self.reader.join(5)
        with self.lock:
            raw = bytes(self.data[:len(self.data) // 2 * 2])
        return self._samples(raw)

    @staticmethod
    def _samples(raw):
        out = array.array("h")
        out.frombytes(raw)
        if sys.byteorder == "big":
            out.byteswap()
        return out
