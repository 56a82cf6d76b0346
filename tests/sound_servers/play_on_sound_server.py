#!/usr/bin/env python3
"""Plays generated streams through a real sound server and checks what reaches it.

    play_on_sound_server.py pulseaudio|pipewire|pipewire-native PLAYER WORK_DIR

Starts the server in a private runtime folder (local sockets only) with a null sink per
test rate, points ALSA's default device at it through the pulse plugin with an ALSA
configuration of its own, plays MP3, Layer II and WAVE streams with the player while
recording the sink's monitor, and checks: exit code 0, marker gone, the recording holds
exactly the samples that raw file output gives (tail included), the run takes the
audio's length within 0.5 s, the same through a named ALSA PCM (the server's pulse PCM
with a sink of its own) and for streams of a second and less (whose end the server's
reports of its position may not yet show right), the player's stream shows the
application name sotto and keeps the caller's PULSE_PROP (in `pactl list sink-inputs`;
in the native PipeWire mode PIPEWIRE_PROPS), the media name of the stream playing (its
base name, or "standard input"), renamed for each stream of a run, a sink or node of the
server named by -output=/dev/wave/NAME where no ALSA PCM has that name, an unknown name
failing at once with nothing printed, a
mixed-format run ends on time. Then the conditions of a desktop: the last frame of a
stream sounds and the player ends soon after it with a long graph quantum (PipeWire
forced to 8192 frames at 44100 Hz; 8000 Hz mono at the default quantum); 32 players
released at the same instant all play (the server's queue of connections overflows);
SIGTERM mid-stream and during the last frames (and while the server is frozen) ends the
player within 0.1 s, not after
the rest has played; on a PulseAudio sink that takes audio back (as a sound card's
does), and natively on PipeWire at a short quantum, the sound falls to silence rather
than being cut; with no server at all the player fails at once. The native mode
("pipewire-native") points ALSA's default device at the server as a PipeWire PCM, so
that the player plays through its own PipeWire stream. Every process it starts is
stopped by its process id.
Exits 77 (skipped) when a tool is missing or the server does not start.
"""

import os
import shutil
import signal
import subprocess
import sys
import time

from sound_servers import CHANNELS, MAX_QUANTUM, QUANTUM, Failure, Processes, Skip, require_programs, start_server

SKIP = 77
RATES = (8000, 22050, 44100, 48000)
SECONDS = 2.0
SHORT_SECONDS = 0.5
# Streams shorter than the time a server takes to settle its reports of the played
# position, of lengths that end at different points of the server's quantum.
SHORT_LENGTHS = (0.25, 0.8, 1.0)
TIME_TOLERANCE = 0.5
# A stop that lets the queued audio play (200 ms and more) takes far longer than this.
STOP_LIMIT = 0.1
# The level of the last millisecond of sound after a stop, against the sound's own: a
# cut leaves it near 1 (a 440 Hz tone peaks in every 1.2 ms); a 5 ms fall ends below 0.3.
FALL_LIMIT = 0.5
FALL_ATTEMPTS = 5
# How much longer than its audio a run may take when the last frame must sound: a
# quantum of 186 ms at 44100 Hz on either side, and room for a loaded machine. A player
# that waits for a held-back tail until its own timeout takes over a second more.
TAIL_LIMIT = 0.9
BURST = 32
BURST_SECONDS = 0.5
# With no server, the player must not spend the 2 s it gives a busy one.
NO_SERVER_LIMIT = 0.5
# A server that has stopped answering (frozen, overloaded): a stop still ends the player
# at once, except while the native PipeWire connection waits (with the stop signals
# held back) for the server's first answer, which it gives 0.5 s; without a stop the
# player gives up after its 2 s of retries and a last wait for an answer.
FROZEN_STOP_LIMIT = {False: STOP_LIMIT, True: 0.7}
FROZEN_GIVE_UP_LIMIT = 4.0
# A quantum short enough (1.5 ms at 44100 Hz) that a stop always meets the next two
# cycles, which take and play its fall to silence.
RAMP_QUANTUM = 64
# The tone's level (-3 dB), and the most the last 0.7 ms before silence may reach after a
# stop: a fall over a cycle stays below half of it there, a cut keeps the full level.
TONE_PEAK = 23170
RAMP_END_PEAK = TONE_PEAK * 0.6
RAMP_END_SECONDS = 0.0007


# ---- streams ---------------------------------------------------------------

def make_streams(work):
    """(name, path, rate) of the streams to play, made with sox, lame and twolame."""
    require_programs(["sox", "lame", "twolame"])
    streams = []

    wav = os.path.join(work, "tone44100.wav")
    tone_file(wav, 44100, CHANNELS, SECONDS)
    streams.append(("WAVE 44100 Hz", wav, 44100))
    src = os.path.join(work, "tone22050.wav")
    tone_file(src, 22050, CHANNELS, SECONDS)
    mp3 = os.path.join(work, "tone22050.mp3")
    subprocess.run(["lame", "--quiet", "-b", "64", src, mp3], check=True)
    streams.append(("MP3 22050 Hz", mp3, 22050))
    src = os.path.join(work, "tone48000.wav")
    tone_file(src, 48000, CHANNELS, SECONDS)
    mp2 = os.path.join(work, "tone48000.mp2")
    subprocess.run(["twolame", "--quiet", "-b", "192", src, mp2], check=True)
    streams.append(("Layer II 48000 Hz", mp2, 48000))
    return streams


def tone_file(path, rate, channels, seconds):
    """A different tone per channel, at full length to the last sample, so that a cut
    end shows."""
    tones = ["sine", "440", "sine", "660"][:2 * channels]
    subprocess.run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", path, "synth", str(seconds)] +
                   tones + ["gain", "-3"], check=True, stderr=subprocess.DEVNULL)
    return path


def last_millisecond_level(pcm, rate):
    """The peak of the last millisecond of sound against the peak of the whole sound
    (1.0: the sound was cut at full level), or None when nothing sounded."""
    samples = memoryview(pcm).cast("h")
    levels = [max(abs(samples[i + c]) for c in range(CHANNELS)) for i in range(0, len(samples), CHANNELS)]
    sounding = [i for i, level in enumerate(levels) if level]
    if not sounding:
        return None
    last = sounding[-1]
    return max(levels[max(0, last - rate // 1000 + 1):last + 1]) / max(levels)


def sounding_frames(pcm):
    """Frames from the first to the last one with a non-zero sample."""
    frame = 2 * CHANNELS
    frames = [pcm[at:at + frame] for at in range(0, len(pcm) - frame + 1, frame)]
    sounding = [i for i, f in enumerate(frames) if any(f)]
    return sounding[-1] - sounding[0] + 1 if sounding else 0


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


def last_sound(pcm):
    """Byte offset just after the last frame with a non-zero sample, or 0."""
    frame = 2 * CHANNELS
    for at in range(len(pcm) - len(pcm) % frame - frame, -1, -frame):
        if any(pcm[at:at + frame]):
            return at + frame
    return 0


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

    def play(self, args, stop_after=None, env=None):
        """Runs the player with a marker present, with the server's environment and
        `env`; returns (exit code, seconds, marker gone)."""
        with open(self.marker, "w"):
            pass
        start = time.monotonic()
        process = subprocess.Popen([self.player] + args, env=dict(self.server.env, **(env or {})),
                                   stdin=subprocess.DEVNULL)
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

    def try_twice(self, name, run):
        """Checks the (what, problem) results of run(), run again once if any failed: a
        machine under heavy load can make the server or the recorder miss a period now
        and then, while a fault of the player shows again on the second try."""
        results = run()
        if any(problem for _, problem in results):
            print("retry %s: %s" % (name, "; ".join(p for _, p in results if p)))
            results = run()
        for what, problem in results:
            self.check(what, problem)

    def stream(self, name, path, rate, options=(), env=None):
        name = " ".join([name] + list(options))
        reference = self.reference(path)
        seconds = len(reference) / (2 * CHANNELS * rate)
        self.try_twice(name, lambda: self.play_recorded(name, path, rate, options, reference, seconds, env))
        return seconds

    def play_recorded(self, name, path, rate, options, reference, seconds, env):
        self.server.prepare(rate)
        capture = os.path.join(self.work, os.path.basename(path) + ".capture.wav")
        recorder = self.server.record(rate, capture)
        time.sleep(0.5)  # the recording runs before the player starts
        code, took, marker_gone = self.play(list(options) + [path], env=env)
        time.sleep(0.5)
        self.processes.stop(recorder, signal.SIGINT)
        return [
            (name + ": exit code 0", None if code == 0 else "exit code %s" % code),
            (name + ": marker removed", None if marker_gone else "the marker is still there"),
            (name + ": every sample recorded unchanged", compare(wav_pcm(capture), reference)),
            (name + ": plays in real time (%.2f s for %.2f s)" % (took, seconds),
             None if abs(took - seconds) <= TIME_TOLERANCE else "took %.2f s for %.2f s of audio" % (took, seconds)),
        ]

    def short_streams(self):
        """Each of SHORT_LENGTHS on the default device, last partial quantum included."""
        for seconds in SHORT_LENGTHS:
            path = tone_file(os.path.join(self.work, "short%g.wav" % seconds), 44100, CHANNELS, seconds)
            self.stream("%g s WAVE 44100 Hz" % seconds, path, 44100)

    def mixed_formats(self, streams, total):
        self.try_twice("mixed formats", lambda: self.play_mixed(streams, total))

    def play_mixed(self, streams, total):
        self.server.prepare(44100)
        code, took, marker_gone = self.play([path for _, path, _ in streams])
        what = "mixed formats in one run (%.2f s for %.2f s)" % (took, total)
        problem = None
        if code != 0 or not marker_gone:
            problem = "exit code %s, marker %s" % (code, "removed" if marker_gone else "left")
        elif abs(took - total) > TIME_TOLERANCE:
            problem = "took %.2f s for %.2f s of audio" % (took, total)
        return [(what, problem)]

    def stop_mid_stream(self, path, rate, seconds):
        """SIGTERM halfway, and once everything is written and the last frames play."""
        for when, what in ((seconds / 2, "mid-stream"), (seconds - 0.08, "during the last frames")):
            self.try_twice("SIGTERM " + what, lambda: self.stop_playing(path, rate, when, what))

    def stop_playing(self, path, rate, when, what, quantum=QUANTUM):
        self.server.prepare(rate, quantum)
        code, took, marker_gone = self.play([path], stop_after=when)
        problem = None
        if code != -signal.SIGTERM:
            problem = "ended with %s instead of by SIGTERM" % code
        elif took > STOP_LIMIT:
            problem = "took %.3f s to end" % took
        elif not marker_gone:
            problem = "the marker is still there"
        return [("SIGTERM %s ends within %.1f s (%.3f s)" % (what, STOP_LIMIT, took), problem)]

    def stop_ramp(self, path, rate):
        """SIGTERM mid-stream at a short quantum: the player ends at once, the sound
        stops at the signal and falls to silence over its last milliseconds."""
        self.try_twice("SIGTERM with a fall", lambda: self.play_stopped(path, rate))

    def play_stopped(self, path, rate):
        self.server.prepare(rate, RAMP_QUANTUM)
        capture = os.path.join(self.work, "stop.capture.wav")
        recorder = self.server.record(rate, capture)
        time.sleep(0.5)
        spawned = time.monotonic()
        code, took, _ = self.play([path], stop_after=SECONDS / 2)
        before_signal = time.monotonic() - took - spawned
        time.sleep(0.5)
        self.processes.stop(recorder, signal.SIGINT)
        pcm = wav_pcm(capture)
        sounded = sounding_frames(pcm) / rate
        end = last_sound(pcm)
        tail = pcm[max(0, end - int(RAMP_END_SECONDS * rate) * 2 * CHANNELS):end]
        peak = max((abs(v) for v in memoryview(tail).cast("h")), default=0)
        return [
            ("stopped at a short quantum: ends by SIGTERM within %.1f s (%.3f s)" % (STOP_LIMIT, took),
             None if code == -signal.SIGTERM and took <= STOP_LIMIT else "exit code %s after %.3f s" % (code, took)),
            ("stopped at a short quantum: the sound stops at the signal (%.3f s sounded, %.3f s before it)"
             % (sounded, before_signal),
             None if 0 < sounded <= before_signal else "%.3f s sounded" % sounded),
            ("stopped at a short quantum: falls to silence (peak %d in its last %.1f ms)"
             % (peak, RAMP_END_SECONDS * 1000),
             None if peak <= RAMP_END_PEAK else "the sound is cut at level %d" % peak),
        ]

    def named_node(self, path):
        """A target node named through -output, while the default device plays on another
        sink; the recording of the named sink must hold the stream."""
        self.stream("short WAVE 44100 Hz", path, 44100, options=["-output=/dev/wave/" + self.server.sink(44100)],
                    env={"HOME": self.server.home_routed_to(RATES[0])})

    def stop_fall(self):
        """SIGTERM mid-stream on a sink that takes back audio it was given (a sound
        card's, on PulseAudio): the sound falls to silence instead of being cut."""
        sink = self.server.rewinding_sink
        if sink is None:
            print("skip  stop fall: %s has no sink that takes audio back" % self.server.name)
            return
        rate = max(RATES)
        path = tone_file(os.path.join(self.work, "fall%d.wav" % rate), rate, CHANNELS, SECONDS)
        self.try_twice("stop fall", lambda: self.play_stopped_fall(path, rate, sink))

    def play_stopped_fall(self, path, rate, sink):
        self.server.prepare(rate)
        capture = os.path.join(self.work, "fall.capture.wav")
        # A null sink that rewinds, every other stream or so, runs ahead of real time
        # and its monitor records next to nothing: such a run says nothing, and is made
        # again.
        for _ in range(FALL_ATTEMPTS):
            recorder = self.server.record(rate, capture, sink=sink)
            time.sleep(0.5)
            code, _, _ = self.play([path], stop_after=SECONDS / 2, env={"PULSE_SINK": sink})
            time.sleep(0.5)
            self.processes.stop(recorder, signal.SIGINT)
            level = last_millisecond_level(wav_pcm(capture), rate)
            if level is not None and code == -signal.SIGTERM:
                break
        what = "SIGTERM mid-stream: the sound falls to silence"
        if level is None or code == 0:
            print("skip  %s: the sink's monitor recorded no stopped run in %d tries" % (what, FALL_ATTEMPTS))
            return []
        problem = None
        if code != -signal.SIGTERM:
            problem = "ended with %s instead of by SIGTERM" % code
        elif level > FALL_LIMIT:
            problem = "the sound was cut at %d %% of its level" % (100 * level)
        return [("%s (last millisecond at %d %% of full level)" % (what, 100 * level), problem)]

    def long_quantum(self):
        """The last frame sounds, and the run ends soon after it, when the server's quantum
        is long: forced to 8192 frames (PipeWire only), and at 8000 Hz, where the default
        quantum lasts 128 ms."""
        cases = [("8000 Hz mono", 8000, 1, QUANTUM)]
        if self.server.name.startswith("PipeWire"):
            cases.insert(0, ("44100 Hz at quantum %d" % MAX_QUANTUM, 44100, 2, MAX_QUANTUM))
        for name, rate, channels, quantum in cases:
            path = tone_file(os.path.join(self.work, "tail%d.wav" % rate), rate, channels, SECONDS)
            self.try_twice(name, lambda: self.play_tail(name, path, rate, quantum))
            if quantum != QUANTUM:
                self.try_twice(name + " stopped", lambda: self.stop_playing(path, rate, SECONDS / 2, "at quantum %d"
                                                                            % quantum, quantum))

    def play_tail(self, name, path, rate, quantum):
        self.server.prepare(rate, quantum)
        capture = os.path.join(self.work, "tail.capture.wav")
        recorder = self.server.record(rate, capture)
        time.sleep(0.5)
        code, took, _ = self.play([path])
        time.sleep(0.5)
        self.processes.stop(recorder, signal.SIGINT)
        frames = int(SECONDS * rate)
        sounded = sounding_frames(wav_pcm(capture))
        return [
            (name + ": exit code 0", None if code == 0 else "exit code %s" % code),
            # The tone may cross zero on its first or last frame.
            (name + ": the last frame sounds", None if abs(sounded - frames) <= 2 else
             "%d frames sounded of %d" % (sounded, frames)),
            (name + ": ends soon after the last frame (%.2f s for %.2f s)" % (took, SECONDS),
             None if took <= SECONDS + TAIL_LIMIT else "took %.2f s for %.2f s of audio" % (took, SECONDS)),
        ]

    def many_at_once(self):
        path = tone_file(os.path.join(self.work, "burst.wav"), 44100, CHANNELS, BURST_SECONDS)
        self.try_twice("%d at once" % BURST, lambda: self.play_burst(path))

    def play_burst(self, path):
        """BURST players held at a pipe and released together; each must play its whole
        stream in real time and end well."""
        self.server.prepare(44100)
        gate_read, gate_write = os.pipe()
        players = []
        for i in range(BURST):
            env = dict(self.server.env, TMPDIR=os.path.join(self.work, "burst%d" % i))
            os.makedirs(env["TMPDIR"], exist_ok=True)
            players.append(subprocess.Popen(
                [sys.executable, "-c", "import os,sys; os.read(%d, 1); os.execv(sys.argv[1], sys.argv[1:])" % gate_read,
                 self.player, path], env=env, stdin=subprocess.DEVNULL, pass_fds=(gate_read,)))
        os.close(gate_read)
        time.sleep(1.0)  # every one is waiting at the gate
        start = time.monotonic()
        os.close(gate_write)
        ended = {}
        while len(ended) < len(players):
            for p in players:
                if p.pid not in ended and p.poll() is not None:
                    ended[p.pid] = (p.returncode, time.monotonic() - start)
            time.sleep(0.005)
            if time.monotonic() - start > 30:
                for p in players:
                    if p.poll() is None:
                        p.kill()
                        p.wait()
        failed = sum(1 for code, _ in ended.values() if code != 0)
        short = sum(1 for code, took in ended.values() if code == 0 and took < BURST_SECONDS - 0.1)
        slowest = max(took for _, took in ended.values())
        problem = None
        if failed or short:
            problem = "%d of %d failed, %d ended before their audio could play" % (failed, BURST, short)
        elif slowest > BURST_SECONDS + 2.0:
            problem = "the last one ended after %.2f s" % slowest
        return [("%d players at once all play (last ends after %.2f s)" % (BURST, slowest), problem)]

    def no_server(self):
        """A default device whose server socket does not exist fails at once."""
        home = os.path.join(self.work, "no-server")
        os.makedirs(home, exist_ok=True)
        missing = os.path.join(home, "no-socket")
        with open(os.path.join(home, ".asoundrc"), "w") as rc:
            rc.write(self.server.alsa_default(missing))
        env = dict(self.server.env, HOME=home, PULSE_SERVER="unix:" + missing, XDG_RUNTIME_DIR=home,
                   PIPEWIRE_RUNTIME_DIR=home, TMPDIR=home)
        start = time.monotonic()
        code = subprocess.run([self.player, os.path.join(self.work, "burst.wav")], env=env,
                              stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        took = time.monotonic() - start
        problem = None
        if code != 1:
            problem = "exit code %s" % code
        elif took > NO_SERVER_LIMIT:
            problem = "took %.2f s to fail" % took
        self.check("no server: exit code 1 at once (%.3f s)" % took, problem)


    def frozen_server(self, path):
        """The server stops answering (SIGSTOP): SIGTERM ends the player at once, and
        without a signal it fails within its retries instead of waiting for the server."""
        daemon = self.server.daemon
        os.kill(daemon.pid, signal.SIGSTOP)
        try:
            stopped = self.play([path], stop_after=0.3)
            unstopped = self.play([path])
        finally:
            os.kill(daemon.pid, signal.SIGCONT)
        code, took, gone = stopped
        limit = FROZEN_STOP_LIMIT[self.server.native]
        self.check("frozen server: SIGTERM ends the player within %.1f s (%.3f s)" % (limit, took),
                   None if code == -signal.SIGTERM and took <= limit and gone
                   else "exit code %s after %.3f s, marker %s" % (code, took, "removed" if gone else "left"))
        code, took, gone = unstopped
        self.check("frozen server: exit code 1 within %.0f s (%.3f s)" % (FROZEN_GIVE_UP_LIMIT, took),
                   None if code == 1 and took <= FROZEN_GIVE_UP_LIMIT and gone
                   else "exit code %s after %.3f s, marker %s" % (code, took, "removed" if gone else "left"))

    def unknown_device(self, path):
        """A device name that is neither an ALSA PCM nor a sink of the server fails at
        once, printing nothing and removing the marker."""
        with open(self.marker, "w"):
            pass
        start = time.monotonic()
        result = subprocess.run([self.player, "-output=/dev/wave/no-such-sink", path], env=self.server.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        took = time.monotonic() - start
        problem = None
        if result.returncode != 1:
            problem = "exit code %s" % result.returncode
        elif result.stdout:
            problem = "printed %r" % result.stdout[:200]
        elif os.path.exists(self.marker):
            problem = "the marker is still there"
        elif took > NO_SERVER_LIMIT:
            problem = "took %.2f s to fail" % took
        self.check("unknown device name: exit code 1 at once, nothing printed (%.3f s)" % took, problem)


# ---- the stream as the server shows it --------------------------------------

# (what, the caller's environment, whether the stream comes on standard input,
# properties the player's stream must show besides its media name)
NAMING_CASES = (
    ("the application is sotto", {}, False, {"application.name": "sotto"}),
    ("the caller's PULSE_PROP reaches the server",
     {"PULSE_PROP": "media.role=event sotto.test='kept value'"}, False,
     {"application.name": "sotto", "media.role": "event", "sotto.test": "kept value"}),
    ("the caller's application name wins", {"PULSE_PROP": "application.name='caller tool'"}, False,
     {"application.name": "caller tool"}),
    ("a stream on standard input", {}, True, {"application.name": "sotto"}),
)
# A stream of the player's own: the caller's properties come through libpipewire's
# variable, and the media name is the stream's.
NATIVE_NAMING_CASES = (
    ("the application is sotto", {}, False, {"application.name": "sotto"}),
    ("the caller's PIPEWIRE_PROPS reaches the server",
     {"PIPEWIRE_PROPS": 'media.role=event sotto.test="kept value"'}, False,
     {"application.name": "sotto", "media.role": "event", "sotto.test": "kept value"}),
    ("the caller's application name wins", {"PULSE_PROP": "application.name='caller tool'"}, False,
     {"application.name": "caller tool"}),
    ("a stream on standard input", {}, True, {"application.name": "sotto"}),
)


def sink_input_properties(env, pid):
    """The properties of the sink input of process `pid`, from `pactl list sink-inputs`,
    or None while it has none."""
    listing = subprocess.run(["pactl", "list", "sink-inputs"], env=dict(env, LC_ALL="C"), stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True, timeout=5).stdout
    for block in listing.split("Sink Input #")[1:]:
        properties = {}
        for line in block.splitlines():
            key, equals, value = line.strip().partition(" = ")
            if equals and value.startswith('"') and value.endswith('"'):
                properties[key] = value[1:-1]
        if properties.get("application.process.id") == str(pid):
            return properties
    return None


def player_sink_input(checks, process, until):
    """The properties of the player's sink input once it has one that `until` accepts,
    or the last ones seen (None if none appeared) once the player ends or 5 s pass."""
    properties = None
    deadline = time.monotonic() + 5
    while process.poll() is None and time.monotonic() < deadline:
        properties = sink_input_properties(checks.server.tool_env, process.pid) or properties
        if properties is not None and until(properties):
            break
        time.sleep(0.02)
    return properties


def stream_naming(checks, path):
    """Plays `path` under each case's environment and compares the properties of the
    player's sink input while it plays (the media name is the stream's base name, or
    "standard input"), then stops the player."""
    checks.server.prepare(44100)
    for what, env, on_stdin, shown in NATIVE_NAMING_CASES if checks.server.native else NAMING_CASES:
        expected = dict(shown, **{"media.name": "standard input" if on_stdin else os.path.basename(path)})
        with open(path, "rb") as stream:
            process = subprocess.Popen([checks.player] + ([] if on_stdin else [path]), env=dict(checks.server.env, **env),
                                       stdin=stream if on_stdin else subprocess.DEVNULL)
            properties = player_sink_input(checks, process, lambda p: p.get("media.name") == expected["media.name"])
            checks.processes.stop(process)
        if properties is None:
            problem = "no sink input of the player's appeared"
        else:
            wrong = ["%s is %r, not %r" % (k, properties.get(k), v) for k, v in expected.items()
                     if properties.get(k) != v]
            problem = "; ".join(wrong) or None
        checks.check("stream names: " + what, problem)


def stream_renaming(checks, first, second):
    """One run plays two streams of the same format: the server shows the player's
    stream under the first one's name, then under the second one's."""
    checks.server.prepare(44100)
    names = [os.path.basename(first), os.path.basename(second)]
    process = subprocess.Popen([checks.player, first, second], env=checks.server.env, stdin=subprocess.DEVNULL)
    seen = []
    for name in names:
        properties = player_sink_input(checks, process, lambda p, name=name: p.get("media.name") == name)
        seen.append(properties.get("media.name") if properties else None)
    checks.processes.stop(process)
    problem = None if seen == names else "media names %r, not %r" % (seen, names)
    checks.check("stream names: renamed for each stream of a run (%s)" % " then ".join(names), problem)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("pulseaudio", "pipewire", "pipewire-native"):
        print(__doc__)
        return 2
    kind, player, work = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    processes = Processes()
    try:
        streams = make_streams(work)
        server = start_server(kind, work, processes, RATES)
        print("server: " + server.version)
        checks = Checks(server, processes, player, work)
        total = sum(checks.stream(*s) for s in streams)
        # Full volume leaves every sample as it is, as no volume does.
        checks.stream(*streams[1], options=["-volume=100"])
        short = os.path.join(work, "short44100.wav")
        tone_file(short, 44100, CHANNELS, SHORT_SECONDS)
        if server.native:
            checks.named_node(short)
        else:
            # A named ALSA PCM: the server's pulse PCM with a sink of its choice, while the
            # default device would play on another sink.
            checks.stream("short WAVE 44100 Hz", short, 44100,
                          options=["-output=/dev/wave/pulse:" + server.sink(44100)],
                          env={"PULSE_SINK": server.sink(RATES[0])})
            # A sink of the server by its name, where no ALSA PCM has that name.
            checks.stream("short WAVE 44100 Hz", short, 44100, options=["-output=/dev/wave/" + server.sink(44100)],
                          env={"PULSE_SINK": server.sink(RATES[0])})
        checks.unknown_device(short)
        checks.short_streams()
        stream_naming(checks, streams[0][1])
        stream_renaming(checks, short, streams[0][1])
        checks.mixed_formats(streams, total)
        checks.stop_mid_stream(streams[0][1], streams[0][2], SECONDS)
        if server.native:
            checks.stop_ramp(streams[0][1], streams[0][2])
        else:
            checks.stop_fall()
        checks.long_quantum()
        checks.many_at_once()
        checks.frozen_server(short)
        checks.no_server()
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
