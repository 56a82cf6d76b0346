"""Private sound servers for tests and benchmarks: a PulseAudio server, or a PipeWire
server with its pulse protocol module and WirePlumber (and a private session bus for
it), each in a runtime folder of its own with only local sockets and a null sink per
rate, and an ALSA configuration whose default device is the server, through the pulse
plugin, or (PipeWire native) a PipeWire PCM that the player plays through a PipeWire
stream of its own. Every process started is stopped by its process id.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

CHANNELS = 2
QUANTUM = 1024
# The longest quantum a test may force on the PipeWire graph (186 ms at 44100 Hz).
MAX_QUANTUM = 8192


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
    native = False  # whether the player plays through its own backend for the server

    def __init__(self, work, processes, rates):
        self.work = work
        self.processes = processes
        self.rates = tuple(rates)
        os.makedirs(work, exist_ok=True)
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
        # The environment of the server's own tools (pactl); the players' may differ.
        self.tool_env = base
        self.route_alsa()

    def sink(self, rate):
        return "sink%d" % rate

    def pulse_ready(self):
        return os.path.exists(self.socket) and quiet_run(["pactl", "info"], self.tool_env, timeout=2)

    def alsa_default(self, socket):
        """ALSA's configuration of a default device on the server at `socket`."""
        return "".join('%s.!default {\n  type pulse\n  server "unix:%s"\n}\n' % (kind, socket)
                       for kind in ("pcm", "ctl"))

    def route_alsa(self):
        with open(os.path.join(self.home, ".asoundrc"), "w") as rc:
            rc.write(self.alsa_default(self.socket))

    def route_to(self, rate):
        # The pulse plugin leaves the choice of sink to the client library, which takes
        # it from PULSE_SINK.
        self.env["PULSE_SINK"] = self.sink(rate)


class PulseAudio(Server):
    name = "PulseAudio"
    # A null sink that takes back audio it was given, as a sound card's sink does, for
    # checks of how a stop ends the sound (its monitor is not exact enough for more).
    rewinding_sink = "rewinding"

    def start(self):
        require_programs(["pulseaudio", "pactl", "parec"])
        script = os.path.join(self.work, "server.pa")
        with open(script, "w") as pa:
            pa.write("load-module module-native-protocol-unix auth-anonymous=1 socket=%s\n" % self.socket)
            for rate in self.rates:
                # Without norewinds the null sink rewrites what it already gave the
                # monitor, and the recording loses frames.
                pa.write("load-module module-null-sink sink_name=%s rate=%d channels=%d format=s16le norewinds=1\n"
                         % (self.sink(rate), rate, CHANNELS))
            pa.write("load-module module-null-sink sink_name=%s rate=%d channels=%d format=s16le\n"
                     % (self.rewinding_sink, max(self.rates), CHANNELS))
        os.makedirs(os.path.dirname(self.socket), mode=0o700, exist_ok=True)
        env = dict(self.env, PULSE_RUNTIME_PATH=os.path.dirname(self.socket),
                   PULSE_STATE_PATH=os.path.join(self.home, "state"))
        self.daemon = self.processes.start("pulseaudio", [
            "pulseaudio", "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false",
            "--disallow-module-loading=false", "--log-target=stderr"], env, self.work)
        wait_until("the PulseAudio server did not start (see pulseaudio.log)", self.pulse_ready)
        self.version = subprocess.run(["pulseaudio", "--version"], stdout=subprocess.PIPE,
                                      text=True).stdout.strip()

    def prepare(self, rate, quantum=QUANTUM):
        # A PulseAudio server has no graph quantum to set.
        self.route_to(rate)

    def record(self, rate, path, sink=None):
        return self.processes.start("parec", [
            "parec", "-d", (sink or self.sink(rate)) + ".monitor", "--raw", "--format=s16le", "--rate=%d" % rate,
            "--channels=%d" % CHANNELS, "--latency-msec=%d" % (20 if sink is None else 200), "--file-format=wav",
            path], self.env, self.work)


PIPEWIRE_CONF = """
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    mem.allow-mlock = false
    default.clock.rate = 44100
    default.clock.allowed-rates = [ %(rates)s ]
    default.clock.quantum = %(quantum)d
    default.clock.min-quantum = %(quantum)d
    default.clock.max-quantum = %(max_quantum)d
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
    quantum = QUANTUM
    rewinding_sink = None  # the graph never takes audio back

    def start(self):
        require_programs(["pipewire", "wireplumber", "dbus-daemon", "pw-record", "pw-metadata", "pactl"])
        conf = os.path.join(self.work, "pipewire.conf")
        sinks = "\n".join(PIPEWIRE_SINK % {"name": self.sink(r), "rate": r} for r in self.rates)
        with open(conf, "w") as f:
            f.write(PIPEWIRE_CONF % {"rates": " ".join(str(r) for r in self.rates), "quantum": QUANTUM,
                                     "max_quantum": MAX_QUANTUM, "socket": self.socket, "sinks": sinks})
        os.makedirs(os.path.dirname(self.socket), mode=0o700, exist_ok=True)
        # The session manager wants a session bus; a private one lives in the runtime folder.
        self.processes.start("dbus-daemon", [
            "dbus-daemon", "--session", "--nofork", "--nopidfile",
            "--address=" + self.env["DBUS_SESSION_BUS_ADDRESS"]], self.env, self.work)
        wait_until("the private D-Bus session did not start (see dbus-daemon.log)",
                   lambda: os.path.exists(os.path.join(self.runtime, "bus")))
        self.daemon = self.processes.start("pipewire", ["pipewire", "-c", conf], self.env, self.work)
        wait_until("the PipeWire server did not start (see pipewire.log)",
                   lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")))
        self.processes.start("wireplumber", ["wireplumber"], self.env, self.work)
        wait_until("PipeWire's pulse server did not answer (see pipewire.log)", self.pulse_ready)
        wait_until("WirePlumber did not take over the session (see wireplumber.log)", self.session_ready)
        self.version = "PipeWire " + subprocess.run(["pipewire", "--version"], stdout=subprocess.PIPE,
                                                    text=True).stdout.split()[-1]

    def session_ready(self):
        result = subprocess.run(["pactl", "list", "short", "sinks"], env=self.tool_env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True, timeout=5)
        return all(self.sink(r) in result.stdout for r in self.rates)

    def prepare(self, rate, quantum=QUANTUM):
        # The whole graph runs at the stream's rate with a fixed quantum, so that neither
        # the player's stream nor the recording is resampled or cut into odd pieces.
        self.quantum = quantum
        for key, value in (("clock.force-rate", rate), ("clock.force-quantum", quantum)):
            if not quiet_run(["pw-metadata", "-n", "settings", "0", key, str(value)], self.env):
                raise Failure("pw-metadata could not set " + key)
        self.route_to(rate)
        time.sleep(0.2)

    def record(self, rate, path):
        return self.processes.start("pw-record", [
            "pw-record", "--target", self.sink(rate), "-P", "stream.capture.sink=true", "--rate", str(rate),
            "--channels", str(CHANNELS), "--format", "s16", "--latency", "%d/%d" % (self.quantum, rate), path],
            self.env, self.work)


class PipeWireNative(PipeWire):
    """The PipeWire server, with ALSA's default device a PipeWire PCM (as pipewire-alsa
    makes it on a desktop) whose playback node is the null sink of the stream's rate: the
    player plays through a stream of its own, and no ALSA plugin is involved."""
    name = "PipeWire native"
    native = True

    def alsa_default(self, socket, node=None):
        # The server is found through the environment's runtime folder, as the plugin does.
        return "pcm.!default {\n  type pipewire\n%s}\n" % ('  playback_node "%s"\n' % node if node else "")

    def route_alsa(self, rate=44100):
        with open(os.path.join(self.home, ".asoundrc"), "w") as rc:
            rc.write(self.alsa_default(self.socket, self.sink(rate)))
        # The pulse plugin's configuration hook makes ALSA's default device its own
        # whenever a PulseAudio server answers: the players' environment names none.
        self.env = dict(self.tool_env, PULSE_SERVER="unix:" + os.path.join(self.runtime, "no-pulse"))

    def route_to(self, rate):
        self.route_alsa(rate)

    def pulse_route_env(self, rate):
        """The environment of a program that plays through ALSA's pulse plugin on the sink
        of `rate` instead: the route of a program without a PipeWire backend."""
        home = os.path.join(self.work, "pulse-home")
        os.makedirs(home, exist_ok=True)
        with open(os.path.join(home, ".asoundrc"), "w") as rc:
            rc.write(PipeWire.alsa_default(self, self.socket))
        return dict(self.tool_env, HOME=home, PULSE_SINK=self.sink(rate))

    def home_routed_to(self, rate):
        """A home folder whose ALSA default device plays on the sink of `rate`."""
        home = os.path.join(self.work, "home%d" % rate)
        os.makedirs(home, exist_ok=True)
        with open(os.path.join(home, ".asoundrc"), "w") as rc:
            rc.write(self.alsa_default(self.socket, self.sink(rate)))
        return home


SERVERS = {"pulseaudio": PulseAudio, "pipewire": PipeWire, "pipewire-native": PipeWireNative}


def start_server(kind, work, processes, rates):
    """A started server of `kind` (a key of SERVERS); raises Skip when it cannot run here."""
    server = SERVERS[kind](work, processes, rates)
    server.start()
    return server
