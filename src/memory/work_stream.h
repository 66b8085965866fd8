// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The work stream: what File > Save on the Recorder and memory pages saves as a memory file.
//
// The main window owns the one work stream and lends it to the memory page (slot reads and
// edits fill `WorkStream`, writes send it, File > Open loads a memory file into it) and to
// the Recorder page (a recording copy empties it and leaves the recording in
// `WorkRecording`, a temporary file that stands for the stream while the stream is empty).
// Whatever fills the stream later (a memory file opened, slots read) takes its place again.

#include <QByteArray>
#include <QTemporaryFile>

#include <memory>

namespace qal {

struct WorkStore {
    QByteArray WorkStream;
    std::shared_ptr<QTemporaryFile> WorkRecording;
};

}  // namespace qal
