#!/usr/bin/env python3
"""Plays generated streams through a real sound server and checks what reaches it.

    play_on_sound_server.py pulseaudio|pipewire PLAYER WORK_DIR

Starts the server in a private runtime folder (local sockets only) with a null sink per
test rate, points ALSA's default device at it through the pulse plugin with an ALSA
configuration of its own, plays MP3, Layer II and WAVE streams with the player while
recording the sink's monitor, and checks: exit code 0, marker gone, the recording holds
exactly the samples that raw file output gives (tail included), the run takes the
audio's length within 0.5 s, a mixed-format run ends on time, and SIGTERM mid-stream
ends the player within 0.2 s. Every process it starts is stopped by its process id.
Exits 77 (skipped) when a tool is missing or the server does not start.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
RATES = (22050, 44100, 48000)
CHANNELS = 2
QUANTUM = 1024
SECONDS = 2.0
TIME_TOLERANCE = 0.5
STOP_LIMIT = 0.2


class Skip(Exception):
    pass


class Failure(Exception):
    pass


class Processes:
    """Processes started by the test, stopped by their ids in reverse order."""

    def __init__(self):
        self.started = []

    def start(self, name, argv, env, log_dir):
        log = open(os.path.join(log_dir, name + ".log"), "wb")
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        self.started.append((name, process))
        return process

    def stop(self, process, sig=signal.SIGTERM):
        if process.poll() is None:
            os.kill(process.pid, sig)
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.kill(process.pid, signal.SIGKILL)
                process.wait()

    def stop_all(self):
        for _, process in reversed(self.started):
            self.stop(process)
        self.started.clear()


def require_programs(names):
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        raise Skip("not installed: " + ", ".join(missing))


def wait_until(what, check, seconds=8.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.05)
    raise Skip(what)


def quiet_run(argv, env, timeout=10):
    try:
        return subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=timeout).returncode == 0
    except subprocess.TimeoutExpired:
        return False


# ---- servers ---------------------------------------------------------------

class Server:
    def __init__(self, work, processes):
        self.work = work
        self.processes = processes
        self.runtime = tempfile.mkdtemp(prefix="run-", dir=work)
        os.chmod(self.runtime, 0o700)
        self.home = os.path.join(work, "home")
        os.makedirs(self.home, exist_ok=True)
        self.socket = os.path.join(self.runtime, "pulse", "native")
        base = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "LC_ALL", "ASAN_OPTIONS",
                                                          "UBSAN_OPTIONS", "LSAN_OPTIONS")}
        base.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                    PULSE_SERVER="unix:" + self.socket, TMPDIR=self.work, PIPEWIRE_RUNTIME_DIR=self.runtime,
                    DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.runtime, "bus"))
        self.env = base
        self.route_alsa()

    def sink(self, rate):
        return "sink%d" % rate

    def pulse_ready(self):
        return os.path.exists(self.socket) and quiet_run(["pactl", "info"], self.env, timeout=2)

    def route_alsa(self):
        with open(os.path.join(self.home, ".asoundrc"), "w") as rc:
            for kind in ("pcm", "ctl"):
                rc.write('%s.!default {\n  type pulse\n  server "unix:%s"\n}\n' % (kind, self.socket))

    def route_to(self, rate):
        # The pulse plugin leaves the choice of sink to the client library, which takes
        # it from PULSE_SINK.
        self.env["PULSE_SINK"] = self.sink(rate)


class PulseAudio(Server):
    name = "PulseAudio"

    def start(self):
        require_programs(["pulseaudio", "pactl", "parec"])
        script = os.path.join(self.work, "server.pa")
        with open(script, "w") as pa:
            pa.write("load-module module-native-protocol-unix auth-anonymous=1 socket=%s\n" % self.socket)
            for rate in RATES:
                # Without norewinds the null sink rewrites what it already gave the
                # monitor, and the recording loses frames.
                pa.write("load-module module-null-sink sink_name=%s rate=%d channels=%d format=s16le norewinds=1\n"
                         % (self.sink(rate), rate, CHANNELS))
        os.makedirs(os.path.dirname(self.socket), mode=0o700, exist_ok=True)
        env = dict(self.env, PULSE_RUNTIME_PATH=os.path.dirname(self.socket),
                   PULSE_STATE_PATH=os.path.join(self.home, "state"))
        self.daemon = self.processes.start("pulseaudio", [
            "pulseaudio", "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false",
            "--disallow-module-loading=false", "--log-target=stderr"], env, self.work)
        wait_until("the PulseAudio server did not start (see pulseaudio.log)", self.pulse_ready)
        self.version = subprocess.run(["pulseaudio", "--version"], stdout=subprocess.PIPE,
                                      text=True).stdout.strip()

    def prepare(self, rate):
        self.route_to(rate)

    def record(self, rate, path):
        return self.processes.start("parec", [
            "parec", "-d", self.sink(rate) + ".monitor", "--raw", "--format=s16le", "--rate=%d" % rate,
            "--channels=%d" % CHANNELS, "--latency-msec=20", "--file-format=wav", path], self.env, self.work)


PIPEWIRE_CONF = """
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    mem.allow-mlock = false
    default.clock.rate = 44100
    default.clock.allowed-rates = [ %(rates)s ]
    default.clock.quantum = %(quantum)d
    default.clock.min-quantum = %(quantum)d
    default.clock.max-quantum = %(quantum)d
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-profiler }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-device-factory }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-session-manager }
    { name = libpipewire-module-protocol-pulse
      args = { server.address = [ "unix:%(socket)s" ] } }
]
context.objects = [
    { factory = spa-node-factory
      args = { factory.name = support.node.driver node.name = Dummy-Driver priority.driver = 20000 } }
%(sinks)s
]
"""

PIPEWIRE_SINK = """    { factory = adapter
      args = { factory.name = support.null-audio-sink node.name = %(name)s node.description = %(name)s
               media.class = Audio/Sink audio.position = [ FL FR ] audio.rate = %(rate)d
               monitor.channel-volumes = true } }"""


class PipeWire(Server):
    name = "PipeWire"

    def start(self):
        require_programs(["pipewire", "wireplumber", "dbus-daemon", "pw-record", "pw-metadata", "pactl"])
        conf = os.path.join(self.work, "pipewire.conf")
        sinks = "\n".join(PIPEWIRE_SINK % {"name": self.sink(r), "rate": r} for r in RATES)
        with open(conf, "w") as f:
            f.write(PIPEWIRE_CONF % {"rates": " ".join(str(r) for r in RATES), "quantum": QUANTUM,
                                     "socket": self.socket, "sinks": sinks})
        os.makedirs(os.path.dirname(self.socket), mode=0o700, exist_ok=True)
        # The session manager wants a session bus; a private one lives in the runtime folder.
        self.processes.start("dbus-daemon", [
            "dbus-daemon", "--session", "--nofork", "--nopidfile",
            "--address=" + self.env["DBUS_SESSION_BUS_ADDRESS"]], self.env, self.work)
        wait_until("the private D-Bus session did not start (see dbus-daemon.log)",
                   lambda: os.path.exists(os.path.join(self.runtime, "bus")))
        self.processes.start("pipewire", ["pipewire", "-c", conf], self.env, self.work)
        wait_until("the PipeWire server did not start (see pipewire.log)",
                   lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")))
        self.processes.start("wireplumber", ["wireplumber"], self.env, self.work)
        wait_until("PipeWire's pulse server did not answer (see pipewire.log)", self.pulse_ready)
        wait_until("WirePlumber did not take over the session (see wireplumber.log)", self.session_ready)
        self.version = "PipeWire " + subprocess.run(["pipewire", "--version"], stdout=subprocess.PIPE,
                                                    text=True).stdout.split()[-1]

    def session_ready(self):
        result = subprocess.run(["pactl", "list", "short", "sinks"], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True, timeout=5)
        return all(self.sink(r) in result.stdout for r in RATES)

    def prepare(self, rate):
        # The whole graph runs at the stream's rate with a fixed quantum, so that neither
        # the player's stream nor the recording is resampled or cut into odd pieces.
        for key, value in (("clock.force-rate", rate), ("clock.force-quantum", QUANTUM)):
            if not quiet_run(["pw-metadata", "-n", "settings", "0", key, str(value)], self.env):
                raise Failure("pw-metadata could not set " + key)
        self.route_to(rate)
        time.sleep(0.2)

    def record(self, rate, path):
        return self.processes.start("pw-record", [
            "pw-record", "--target", self.sink(rate), "-P", "stream.capture.sink=true", "--rate", str(rate),
            "--channels", str(CHANNELS), "--format", "s16", "--latency", "%d/%d" % (QUANTUM, rate), path],
            self.env, self.work)


# ---- streams ---------------------------------------------------------------

def make_streams(work):
    """(name, path, rate) of the streams to play, made with sox, lame and twolame."""
    require_programs(["sox", "lame", "twolame"])
    streams = []

    def tone(rate, path):
        # A different tone per channel, at full length to the last sample, so that a cut
        # end shows.
        subprocess.run(["sox", "-n", "-r", str(rate), "-c", str(CHANNELS), "-b", "16", path,
                        "synth", str(SECONDS), "sine", "440", "sine", "660", "gain", "-3"],
                       check=True, stderr=subprocess.DEVNULL)

    wav = os.path.join(work, "tone44100.wav")
    tone(44100, wav)
    streams.append(("WAVE 44100 Hz", wav, 44100))
    src = os.path.join(work, "tone22050.wav")
    tone(22050, src)
    mp3 = os.path.join(work, "tone22050.mp3")
    subprocess.run(["lame", "--quiet", "-b", "64", src, mp3], check=True)
    streams.append(("MP3 22050 Hz", mp3, 22050))
    src = os.path.join(work, "tone48000.wav")
    tone(48000, src)
    mp2 = os.path.join(work, "tone48000.mp2")
    subprocess.run(["twolame", "--quiet", "-b", "192", src, mp2], check=True)
    streams.append(("Layer II 48000 Hz", mp2, 48000))
    return streams


def wav_pcm(path):
    """The sample bytes of a WAV file (the data chunk, or what follows it)."""
    with open(path, "rb") as f:
        data = f.read()
    at = 12
    while at + 8 <= len(data):
        size = int.from_bytes(data[at + 4:at + 8], "little")
        if data[at:at + 4] == b"data":
            end = len(data) if size in (0, 0xFFFFFFFF) else min(len(data), at + 8 + size)
            return data[at + 8:end]
        at += 8 + size + (size & 1)
    return b""


def first_sound(pcm):
    """Byte offset of the first frame with a non-zero sample, or -1."""
    frame = 2 * CHANNELS
    for at in range(0, len(pcm) - frame + 1, frame):
        if any(pcm[at:at + frame]):
            return at
    return -1


def compare(captured, reference):
    """None when `captured` holds `reference` exactly, with silence around it."""
    ref_start = first_sound(reference)
    cap_start = first_sound(captured)
    if ref_start < 0 or cap_start < 0:
        return "no sound was recorded" if cap_start < 0 else "the reference is silent"
    offset = cap_start - ref_start
    if offset < 0 or any(captured[:offset]):
        return "the recording starts with other sound"
    body = captured[offset:offset + len(reference)]
    if len(body) < len(reference):
        return "the recording ends %d frames short of the stream's end" % ((len(reference) - len(body)) // 4)
    if body != reference:
        diff = next(i for i in range(len(reference)) if body[i] != reference[i])
        return "the recording differs from raw file output at frame %d of %d" % (diff // 4, len(reference) // 4)
    if any(captured[offset + len(reference):]):
        return "sound follows the stream's end"
    return None


# ---- checks ----------------------------------------------------------------

class Checks:
    def __init__(self, server, processes, player, work):
        self.server, self.processes, self.player, self.work = server, processes, player, work
        self.marker = os.path.join(work, "WAVETEMP.TMP")
        self.failures = []
        self.passed = 0

    def check(self, what, problem):
        if problem:
            self.failures.append("%s: %s" % (what, problem))
            print("FAIL  %s: %s" % (what, problem))
        else:
            self.passed += 1
            print("ok    " + what)

    def play(self, args, stop_after=None):
        """Runs the player with a marker present; returns (exit code, seconds, marker gone)."""
        with open(self.marker, "w"):
            pass
        start = time.monotonic()
        process = subprocess.Popen([self.player] + args, env=self.server.env, stdin=subprocess.DEVNULL)
        if stop_after is not None:
            time.sleep(stop_after)
            start = time.monotonic()
            process.send_signal(signal.SIGTERM)
        try:
            code = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.kill(process.pid, signal.SIGKILL)
            process.wait()
            code = "hung"
        return code, time.monotonic() - start, not os.path.exists(self.marker)

    def reference(self, path):
        raw = os.path.join(self.work, os.path.basename(path) + ".raw")
        code = subprocess.run([self.player, "-output=raw:" + raw, path], env=self.server.env,
                              stdin=subprocess.DEVNULL).returncode
        if code != 0:
            raise Failure("raw file output of %s failed with exit code %s" % (path, code))
        with open(raw, "rb") as f:
            return f.read()

    def stream(self, name, path, rate, options=()):
        name = " ".join([name] + list(options))
        reference = self.reference(path)
        seconds = len(reference) / (2 * CHANNELS * rate)
        # A machine under heavy load can make the server or the recorder miss a period
        # now and then; a fault of the player shows again on a second try.
        for attempt in (1, 2):
            results = self.play_recorded(name, path, rate, options, reference, seconds)
            if attempt == 2 or not any(problem for _, problem in results):
                break
            print("retry %s: %s" % (name, "; ".join(p for _, p in results if p)))
        for what, problem in results:
            self.check(what, problem)
        return seconds

    def play_recorded(self, name, path, rate, options, reference, seconds):
        self.server.prepare(rate)
        capture = os.path.join(self.work, os.path.basename(path) + ".capture.wav")
        recorder = self.server.record(rate, capture)
        time.sleep(0.5)  # the recording runs before the player starts
        code, took, marker_gone = self.play(list(options) + [path])
        time.sleep(0.5)
        self.processes.stop(recorder, signal.SIGINT)
        return [
            (name + ": exit code 0", None if code == 0 else "exit code %s" % code),
            (name + ": marker removed", None if marker_gone else "the marker is still there"),
            (name + ": every sample recorded unchanged", compare(wav_pcm(capture), reference)),
            (name + ": plays in real time (%.2f s for %.2f s)" % (took, seconds),
             None if abs(took - seconds) <= TIME_TOLERANCE else "took %.2f s for %.2f s of audio" % (took, seconds)),
        ]

    def mixed_formats(self, streams, total):
        self.server.prepare(44100)
        code, took, marker_gone = self.play([path for _, path, _ in streams])
        what = "mixed formats in one run (%.2f s for %.2f s)" % (took, total)
        problem = None
        if code != 0 or not marker_gone:
            problem = "exit code %s, marker %s" % (code, "removed" if marker_gone else "left")
        elif abs(took - total) > TIME_TOLERANCE:
            problem = "took %.2f s for %.2f s of audio" % (took, total)
        self.check(what, problem)

    def stop_mid_stream(self, path, rate):
        self.server.prepare(rate)
        code, took, marker_gone = self.play([path], stop_after=SECONDS / 2)
        problem = None
        if code != -signal.SIGTERM:
            problem = "ended with %s instead of by SIGTERM" % code
        elif took > STOP_LIMIT:
            problem = "took %.3f s to end" % took
        elif not marker_gone:
            problem = "the marker is still there"
        self.check("SIGTERM mid-stream ends within %.1f s (%.3f s)" % (STOP_LIMIT, took), problem)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("pulseaudio", "pipewire"):
        print(__doc__)
        return 2
    kind, player, work = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    processes = Processes()
    try:
        streams = make_streams(work)
        server = (PulseAudio if kind == "pulseaudio" else PipeWire)(work, processes)
        server.start()
        print("server: " + server.version)
        checks = Checks(server, processes, player, work)
        total = sum(checks.stream(*s) for s in streams)
        # Full volume leaves every sample as it is, as no volume does.
        checks.stream(*streams[1], options=["-volume=100"])
        checks.mixed_formats(streams, total)
        checks.stop_mid_stream(streams[0][1], streams[0][2])
    except Skip as reason:
        print("skipped: %s" % reason)
        return SKIP
    except Failure as failure:
        print("FAIL  %s" % failure)
        return 1
    finally:
        processes.stop_all()
    print("%d passed, %d failed" % (checks.passed, len(checks.failures)))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
