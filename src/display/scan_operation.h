#pragma once
// The display scan as an operation: request, replies, acknowledgements, painting, end.
// No widgets: the Display Copy page and the command line bind it to their own output.
//
// The exchange (layouts in scan_core.h):
//   1. `OperationActive` set, `OperationState` = E (the column length for the area's H),
//      `ScanActive` set, the time-out started, `ResultText` "Device doesn't respond!";
//   2. the 10-byte request goes out through `SendCommand`, which reads the first replies;
//   3. while `OperationActive` stays set: pump once, then acknowledge the columns drawn
//      beyond the highest one acknowledged (n zero bytes) and read on. The count comes from
//      the highest column drawn, not from the label, so every drawn column is acknowledged
//      exactly once whatever keep-alives arrive in the same read.
//      Every pass reads, also when there is nothing to acknowledge (a keep-alive, a label set
//      back to 0): the loop always sleeps in the link's wait for data, never spins, and
//      replies never wait unread in the socket while the time-out runs;
//   4. each reply is decoded by `DecodeScanReply` (attached to the link's hooks while the
//      scan runs): a column is painted and advances the label; a keep-alive sets the label
//      to 0 and restarts the time-out; the last column, an end status or a reply that does
//      not fit the scan clears `OperationActive`.
//
// Ends and `OperationState` / `ResultText` after them:
//   last column (k = W)       0            "All data received!"
//   end status s from device  s            "Device doesn't respond!"
//   reply that does not fit   6            "Device doesn't respond!"
//   3000 ms without a reply   5            "Timeout: Device doesn't respond!"
//   cancel, socket error      unchanged    "Device doesn't respond!"

#include "display/scan_core.h"

#include "link/operation.h"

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
    OperationOutcome run();

    // The decoder of one reply payload while the scan runs.
    void DecodeScanReply(std::span<const std::uint8_t> payload);

    std::uint32_t columnLabel() const { return m_columnLabel; }
    std::uint32_t acknowledgedColumns() const { return m_acknowledged.value_or(0); }

private:
    void setColumnLabel(std::uint32_t label);
    void setProgress(int position);
    void endScan(int state);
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
    std::vector<std::uint8_t> m_heldPixels;  // the column received last, not yet drawn
    std::uint32_t m_heldIndex = 0;
    bool m_holding = false;
};

// "Cancel": without a connection nothing happens; otherwise the scan's state is cleared and
// the one-byte cancel request is sent (without reading, as `OperationActive` is clear).
void cancelScan(DeviceLink& link);

}  // namespace qal
