/*
 * Runs playback on a virtual clock. sleep records the duration, then advance moves now_ms and lets
 * play consume the queue from the front; on_sleep comes last, so a hook already sees the buffers
 * that finished. play and release_queue share the playback state, and both hand a buffer back by
 * clearing HEADER_QUEUED and setting HEADER_DONE.
 */
#include "platform/fake/fake_sound_world.h"

#include <algorithm>

namespace sotto::platform {

FakeSoundWorld::FakeSoundWorld() { default_device.name = "Fake Default Device"; }

FakeDeviceScript *FakeSoundWorld::script(uint32_t device_id) {
    if (device_id == DEFAULT_DEVICE) {
        return &default_device;
    }
    return device_id < devices.size() ? &devices[device_id] : nullptr;
}

uint32_t FakeSoundWorld::slept_ms(uint32_t duration) const {
    uint32_t total = 0;
    for (uint32_t s : sleeps) {
        if (s == duration) {
            total += s;
        }
    }
    return total;
}

void FakeSoundWorld::sleep(uint32_t milliseconds) {
    sleeps.push_back(milliseconds);
    advance(milliseconds);
    if (on_sleep) {
        on_sleep(now_ms);
    }
}

void FakeSoundWorld::advance(uint32_t milliseconds) {
    now_ms += milliseconds;
    play(milliseconds);
}

// The position and the played bytes stay as they are, so a buffer cut short adds nothing to
// played.
void FakeSoundWorld::release_queue() {
    for (WaveHeader *header : playback.queue) {
        header->clear(HEADER_QUEUED);
        header->set(HEADER_DONE);
    }
    playback.queue.clear();
    playback.front_frames_played = 0;
    playback.credit = 0;
}

void FakeSoundWorld::play(uint32_t milliseconds) {
    FakePlayback &p = playback;
    if (!p.open || p.paused || stalled || lost || p.queue.empty()) {
        return;
    }
    const uint32_t rate = p.playback_rate == 0 ? NORMAL_RATE : p.playback_rate;
    // Credit is in thousandths of a frame so that short sleeps lose nothing: at 44100 Hz and the
    // normal rate, 1 ms adds 44100, which plays 44 frames and carries 100 over; ten such sleeps
    // play 441 frames.
    p.credit += uint64_t{milliseconds} * p.format.sample_rate * rate / NORMAL_RATE;
    uint64_t frames = p.credit / 1000;
    p.credit %= 1000;
    const uint32_t frame_bytes = 2 * p.format.channels;
    while (frames > 0 && !p.queue.empty()) {
        WaveHeader *header = p.queue.front();
        const uint32_t total = frame_bytes != 0 ? header->length / frame_bytes : 0;
        const uint64_t step = std::min<uint64_t>(frames, total - p.front_frames_played);
        p.front_frames_played += static_cast<uint32_t>(step);
        p.position += static_cast<uint32_t>(step);
        frames -= step;
        // A buffer too short for one frame has a total of 0 and completes here with a step of 0,
        // so it cannot hold up the loop.
        if (p.front_frames_played == total) {
            played.insert(played.end(), header->data, header->data + header->length);
            header->clear(HEADER_QUEUED);
            header->set(HEADER_DONE);
            p.queue.pop_front();
            p.front_frames_played = 0;
        }
    }
    if (p.queue.empty()) {
        p.credit = 0; // an idle device does not save up time
    }
}

std::string fake_device_label(uint32_t device_id) {
    return device_id == DEFAULT_DEVICE ? "default" : std::to_string(device_id);
}

} // namespace sotto::platform
