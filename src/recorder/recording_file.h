// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recordings read back from files: a WAV file the utility wrote (its header checked and its
// samples located) and a raw .HEX copy (the device's data blocks, decoded here).
//
// A WAV file the utility writes is RIFF/WAVE, linear PCM, two channels, 24-bit samples at
// 40960 samples/s or 32-bit samples at 81920, 122880 or 163840 samples/s (see wav_header.h).
// Beyond 4 GiB of samples the file is RF64 (EBU Tech 3306): "RF64" in place of "RIFF" and a
// "ds64" chunk whose 64-bit data size stands for the data chunk's 0xFFFFFFFF. Other chunks
// before "data" (JUNK among them) are passed over. A data size of 0, or one past the end of the
// file, stands for "to the end of the file" (a header never completed); a last frame cut
// short is not counted.
//
// A .HEX file holds the data blocks as received, 4096 bytes each, and nothing else: the
// format byte (rate code and sub-block layout) is not in the file and is given by the caller.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qal {

struct RecordingFileInfo {
    std::uint8_t format = 0;        // rate code in bits 0-1 (the layout bit is not known)
    std::uint64_t data_offset = 0;  // where the samples start
    std::uint64_t frames = 0;       // two-channel frames in the file
};

struct RecordingWavParse {
    bool ok = false;
    RecordingFileInfo info;
    std::string problem;  // why the file is not one the utility reads, when not ok
};

// Reads the header from the first bytes of a file of `file_size` bytes (4096 bytes are
// enough for any header the utility writes).
RecordingWavParse parseRecordingWav(std::span<const std::uint8_t> head, std::uint64_t file_size);

// Decodes the whole 4096-byte blocks of a raw copy into PCM bytes appended to `pcm`; a piece
// of a block at the end is left out. False when the output could not grow (then `pcm` holds
// the blocks decoded before).
bool decodeRawRecording(std::span<const std::uint8_t> raw, std::uint8_t format, std::vector<std::uint8_t>& pcm);

}  // namespace qal
