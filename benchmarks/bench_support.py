"""What the benchmark scripts share: the meter's frames, pseudo-terminals fed at the line's pace,
CPU time of a running process, a virtual X server, local MQTT and InfluxDB servers, and the
table they print."""
import glob
import json
import os
import pty
import signal
import socket
import statistics
import subprocess
import time
import tty
import urllib.parse
import urllib.request

BYTES_PER_SECOND = 960  # 9600 baud, 8N1
FRAME_SIZE = 26
HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BIN = os.path.join(HERE, "..", "build", "bin")


def frame(i):
    """A DCV frame whose value text (positions 3..8, and 61..66 of its log line) tells it from
    the 3998 frames around it."""
    n = i % 3999
    value = f" {n // 1000}.{n % 1000:03d}".encode()
    return b"\x02B " + value + b" VDC" + b" " * 12 + b"\r", value


def open_line():
    """A raw pseudo-terminal: (master, slave, slave path). The slave stays open here, so the
    line lives on between the consumer's opens."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    os.set_blocking(master, False)
    return master, slave, os.ttyname(slave)


def write_all(fd, data):
    """Writes what the line's buffer takes; a full buffer loses bytes, as a line nobody reads."""
    try:
        os.write(fd, data)
    except (BlockingIOError, OSError):
        pass


class Feeder:
    """Puts the same bytes on several pseudo-terminals at 960 bytes a second, either a byte a
    write or a whole frame a write."""

    def __init__(self, masters, pacing):
        self.masters = masters
        self.pacing = pacing
        self.start = time.perf_counter()
        self.sent = 0  # bytes
        self.frames = 0
        self.stream = b""
        self.on_frame_end = None  # called with (frame bytes, value, time) after its last byte

    def _more(self):
        data, value = frame(self.frames)
        self.frames += 1
        self.stream += data
        return data, value

    def run_until(self, deadline):
        while True:
            now = time.perf_counter()
            if now >= deadline:
                return
            due = int((now - self.start) * BYTES_PER_SECOND)
            if self.pacing == "frame":
                while self.sent + FRAME_SIZE <= due:
                    data, value = self._more()
                    for m in self.masters:
                        write_all(m, data)
                    self.sent += FRAME_SIZE
                    if self.on_frame_end:
                        self.on_frame_end(data, value, time.perf_counter())
                next_at = self.start + (self.sent + FRAME_SIZE) / BYTES_PER_SECOND
            else:
                while self.sent < due:
                    if not self.stream:
                        current = self._more()
                    byte = self.stream[:1]
                    self.stream = self.stream[1:]
                    for m in self.masters:
                        write_all(m, byte)
                    self.sent += 1
                    if byte == b"\r" and self.on_frame_end:
                        self.on_frame_end(current[0], current[1], time.perf_counter())
                next_at = self.start + (self.sent + 1) / BYTES_PER_SECOND
            time.sleep(max(0.0, min(next_at, deadline) - time.perf_counter()))


def family(pid):
    """The process and its children, grandchildren and so on, as far as they run now."""
    out = [pid]
    for path in glob.glob(f"/proc/{pid}/task/*/children"):
        try:
            with open(path) as f:
                for child in f.read().split():
                    out += family(int(child))
        except (OSError, ValueError):
            pass
    return out


def own_cpu_seconds(pid):
    """CPU time of one process so far, all its threads: the kernel's run time in nanoseconds of
    each (/proc/PID/task/*/schedstat), else utime + stime in clock ticks (which also hold the
    threads that have ended)."""
    total = 0
    found = False
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
                found = True
        except (OSError, ValueError, IndexError):
            pass
    if found:
        return total / 1e9
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """CPU time so far of the process and of the children it runs, every thread of each."""
    return sum(own_cpu_seconds(p) for p in family(pid))


def context_switches(pid):
    """Voluntary and forced context switches so far of every thread of the process and of its
    children."""
    total = 0
    for p in family(pid):
        for path in glob.glob(f"/proc/{p}/task/*/status"):
            try:
                with open(path) as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt_switches:",
                                            "nonvoluntary_ctxt_switches:")):
                            total += int(line.split()[1])
            except (OSError, ValueError):
                pass
    return total


def stop(proc, timeout=5):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def start_meter(kelo_meter, seconds, extra=()):
    """kelo-meter on a new pseudo-terminal at the line rate: (process, slave path)."""
    proc = subprocess.Popen([kelo_meter, "--quiet", "--function", "B", "--seed", "1",
                             "--seconds", str(int(seconds) + 30), *extra],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    path = proc.stdout.readline().decode().strip()
    if not path:
        raise RuntimeError("kelo-meter did not say which pseudo-terminal it made")
    return proc, path


class Xvfb:
    """A virtual X server of its own on a free display, for one program under test."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                      "1024x768x24", "-nolisten", "tcp"],
                                     pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start (is the xvfb package installed?)")
        self.display = ":" + number

    def env(self, base=None):
        env = dict(base or os.environ)
        env["DISPLAY"] = self.display
        env["QT_QPA_PLATFORM"] = "xcb"
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def close(self):
        stop(self.proc)


def write_ini(folder, device):
    """A settings file whose every COM port leads to device; the sampling stays "1 SEC"."""
    path = os.path.join(folder, "kelo.ini")
    with open(path, "w") as f:
        f.write("[COMM]\nPort=0\n")
        for n in range(1, 5):
            f.write(f"Device{n}={device}\n")
    return path


def labelled(arguments, default, name):
    """LABEL=PATH arguments as [(label, path)]; a bare PATH is labelled with name."""
    if not arguments:
        return [(name, default)]
    out = []
    for argument in arguments:
        label, _, path = argument.rpartition("=")
        out.append((label or name, path))
    return out


def median(values):
    return statistics.median(values) if values else float("nan")


def table(rows):
    """Prints rows (lists of text) as an aligned table, the first row as its head."""
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    for n, r in enumerate(rows):
        print("  ".join(c.rjust(w) if i else c.ljust(w) for i, (c, w) in enumerate(zip(r, widths))))
        if n == 0:
            print("  ".join("-" * w for w in widths))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def start_broker(scratch):
    port = free_port()
    conf = os.path.join(scratch, "mosquitto.conf")
    with open(conf, "w") as f:
        f.write(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\n")
        if os.geteuid() == 0:
            f.write("user root\n")
    broker = subprocess.Popen(["mosquitto", "-c", conf], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    if not wait_port(port):
        raise SystemExit("mosquitto did not start")
    return broker, port


def start_influx(scratch):
    port, rpc = free_port(), free_port()
    conf = os.path.join(scratch, "influxdb.conf")
    with open(conf, "w") as f:
        f.write(f"""reporting-disabled = true
bind-address = "127.0.0.1:{rpc}"
[meta]
  dir = "{scratch}/meta"
[data]
  dir = "{scratch}/data"
  wal-dir = "{scratch}/wal"
  query-log-enabled = false
[monitor]
  store-enabled = false
[http]
  bind-address = "127.0.0.1:{port}"
  log-enabled = false
[logging]
  level = "warn"
""")
    influx = subprocess.Popen(["influxd", "-config", conf], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    if not wait_port(port, 30):
        raise SystemExit("influxd did not start")
    query(port, "CREATE DATABASE benches")
    return influx, port


def query(port, q, db=None):
    params = {"q": q}
    if db:
        params["db"] = db
    req = urllib.request.Request(f"http://127.0.0.1:{port}/query",
                                 data=urllib.parse.urlencode(params).encode())
    with urllib.request.urlopen(req, timeout=10) as r:
        return json.load(r)
