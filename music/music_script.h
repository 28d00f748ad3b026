// The recorder's script "musica.json": read with plain text searches, not a JSON reader. Shared
// by the recorder and the build's check of a product's own musica.json, so both read it alike.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One scripted press of musica.json: `mask` (low 16 bits used) is held on frames frame..frame+5.
struct MusicPress {
    int32_t frame;
    int32_t mask;
};

// The members the recorder uses; the three positions count stereo sample frames of the capture.
struct MusicScript {
    int32_t start_sample = -1;  // -1 when the member is absent
    int32_t loop_start = -1;
    int32_t loop_end = -1;
    std::vector<MusicPress> presses;  // in the order read
};

// Reads `text` as the recorder does. False, with `error` naming what is wrong, when the member
// "script" is missing, startSample < 0, loopStart <= startSample, loopEnd <= loopStart, or the
// script's array holds no [frame, mask] pair; `script` then holds what was read so far.
bool music_script_read(const std::string& text, MusicScript& script, std::string& error);
