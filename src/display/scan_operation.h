// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The display scan as an operation: request, replies, acknowledgements, painting, end.
// No widgets: the Display Copy page and the command line bind it to their own output.
//
// The exchange (layouts in scan_core.h), every step an exchange of the link that reads one
// pass (until a read's frames leave nothing held), with the replies taken as scan replies:
//   1. the 10-byte request goes out, the first replies are read;
//   2. while the scan has not ended: the columns drawn beyond the highest one acknowledged are
//      acknowledged (n zero bytes; none when there is nothing to acknowledge, which only
//      reads on), and the next pass is read. The count comes from the highest column drawn,
//      not from the label, so every drawn column is acknowledged exactly once whatever
//      keep-alives arrive in the same read. The column that came last is drawn while the
//      device sends the next one;
//   3. each reply is decoded by `DecodeScanReply` (attached to the link while the scan runs):
//      a column is painted and advances the label; a keep-alive sets the label to 0 and
//      restarts the time-out; the last column, an end status or a reply that does not fit
//      the scan ends it.
//
// Ends, the end state and the text:
//   last column (k = W)       0            "All data received!"
//   end status s from device  s            "Device doesn't respond!"
//   reply that does not fit   6            "Device doesn't respond!"
//   3000 ms without a reply   5            "Timeout: Device doesn't respond!"
//   cancel, socket error      unchanged    "Device doesn't respond!"

#include "display/scan_core.h"

#include "link/device_link.h"
#include "link/operation.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace qal {

class DeviceLink;

// The scan reports through the operation contract (link/operation.h): busyChanged(true) just
// before the request goes out and busyChanged(false) at the end, the column label
// (`L_Spalte`) as captionChanged, `PB_Scan`'s position as progressChanged (maximum
// kProgressMaximum). The outcome: ok when every column of the area arrived; the end state is
// `OperationState` at the end and the text `ResultText`, the text to show.
class ScanOperation final : public Operation {
    Q_OBJECT
public:
    static constexpr int kProgressMaximum = 100;

    // The area is read at every reply (W and H may change while the scan runs); the picture
    // is fetched for every column it paints.
    using AreaSource = std::function<ScanArea()>;
    using PictureSource = std::function<PictureView()>;

    ScanOperation(DeviceLink& link, AreaSource area, PictureSource picture, QObject* parent = nullptr);
    ~ScanOperation() override;

    // Runs the whole scan and returns at its end (the frame fill is the caller's). Without a
    // connection nothing is sent and the text is "No connection available!".
    QCoro::Task<OperationOutcome> run();

    // The decoder of one reply payload while the scan runs.
    Decoded DecodeScanReply(std::span<const std::uint8_t> payload);

    std::uint32_t columnLabel() const { return m_columnLabel; }
    std::uint32_t acknowledgedColumns() const { return m_acknowledged.value_or(0); }

private:
    void setColumnLabel(std::uint32_t label);
    void setProgress(int position);
    Decoded endScan(int state);
    // A column is drawn after its acknowledgement went out, while the device sends the next
    // one (the device waits for the acknowledgement, not for the drawing).
    void holdColumn(std::uint32_t index, std::span<const std::uint8_t> pixels);
    void paintHeldColumn();

    DeviceLink& m_link;
    AreaSource m_area;
    PictureSource m_picture;
    std::uint32_t m_columnLabel = 0;
    std::optional<std::uint32_t> m_acknowledged;  // empty until the first acknowledgement
    std::uint32_t m_highestDrawn = 0;             // the highest column count drawn so far
    int m_progress = 0;
    bool m_complete = false;
    bool m_ended = false;
    int m_endState = 0;
    std::uint32_t m_expected = 0;            // the column length for the area's height
    std::vector<std::uint8_t> m_heldPixels;  // the column received last, not yet drawn
    std::uint32_t m_heldIndex = 0;
    bool m_holding = false;
};

// "Cancel": without a connection nothing happens; otherwise the running scan's exchange ends
// (the scan ends as cancelled) and the one-byte cancel request is sent, without reading.
void cancelScan(DeviceLink& link);

}  // namespace qal
