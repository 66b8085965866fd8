// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hidden memory slot page "Speicherplätze": the grid of the 63 slots, read from the
// device, written to it and cleared; memory files opened, saved and compared. The memory
// image is the window's work stream (memory/work_stream.h), lent to the page.
//
// What the page shows of a running slot job (`MemoryPageView`):
// A slot job reports its byte count for every slot and, when a slot goes wrong, a message.
// The page shows them at the wire's pace, not at the job's: the byte count (`L_SBytes`)
// changes at most about 30 times a second and only when its text changed, and a message box
// opens from the event loop, never from inside the reply that brought it. Whatever is still
// waiting is shown at once when the job ends, before the page shows how it ended.

#include "app/screen_pace.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

namespace qal {

class DeviceLink;
class Dialogs;
class Operation;
class PageHost;
class SlotGrid;
class SlotGridModel;
class SlotTransfer;
struct WorkStore;

class MemoryPageView final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushInterval_ms = ScreenPace::kFrame_ms;

    // `bytes` is `L_SBytes`; `showNotice` opens a message box. A child of `page`.
    MemoryPageView(QLabel* bytes, std::function<void(const QString&)> showNotice, QWidget* page);

    // The job the page runs (null when none runs); `cancel()` on it ends it at its next await.
    Operation* running() const { return m_running; }
    bool busy() const { return m_running != nullptr; }

    // The page runs `job` from now on until `end()`.
    void begin(Operation& job);
    // The job has ended: what waits is shown now.
    void end();

    // The job's byte count text, shown with the next update.
    void postBytes(const QString& text);
    // A message of the job, shown with the next update.
    void postNotice(const QString& text);
    // Shows a byte count at once (a job's start), dropping one that waits.
    void showBytes(const QString& text);

signals:
    // A job of the page has ended and the page has shown how (for tests and the status bar).
    void jobEnded();

private:
    void flush();
    bool showPendingBytes();

    QLabel* m_bytes;
    std::function<void(const QString&)> m_showNotice;
    ScreenPace m_pace;
    QPointer<Operation> m_running;
    std::optional<QString> m_pendingBytes;
    QStringList m_pendingNotices;
};

// The view of the memory slot page `page` (`TS_Speicher`); null before the page is built.
MemoryPageView* memoryPageView(const QWidget* page);

class MemoryPage final : public QWidget {
    Q_OBJECT
public:
    MemoryPage(PageHost& host, WorkStore& work, QWidget* parent = nullptr);
    ~MemoryPage() override;

    SlotGrid* SG_Speicher = nullptr;
    SlotGridModel* SG_SpeicherCells = nullptr;
    QLabel* Label11 = nullptr;
    QListWidget* LB_Speicher = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* B_Laden = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* L_SBytes = nullptr;
    QPushButton* B_Speichern = nullptr;
    QPushButton* B_Loeschen = nullptr;
    qint32 LastSelectedColumn = 0;
    qint32 LastSelectedRow = 0;
    void B_LadenClick();
    void B_SpeichernClick();
    void B_LoeschenClick();
    void SG_SpeicherSelectCell(int column, int row);
    void SG_SpeicherExit();
    void CommitSlotEdit();
    // Renders a 256-byte record into row `n` (1..63) of the grid.
    void ShowMemorySlot(const QByteArray& record, int n);
    // "Compare with file…": marks the cells whose fields differ from a chosen memory file
    // ("N slots differ" beside the buttons); the next read or open clears the marks.
    QPushButton* B_Compare = nullptr;
    QLabel* L_Compare = nullptr;
    void B_CompareClick();
    void clearComparison();

    // File > Open and File > Save of memory files (on this page and on the Recorder page).
    void openMemoryFile();
    void saveMemoryFile();
    // The slot jobs (read, write, clear) with what they brought.
    SlotTransfer& slotTransfer() const { return *m_slotTransfer; }

private:
    // The write (Speichern) or clear (Alles Löschen, after its question).
    QCoro::Task<> sendSlots(bool clear);

    PageHost& m_host;
    DeviceLink& m_link;
    Dialogs& m_dialogs;
    WorkStore& m_work;
    std::shared_ptr<SlotTransfer> m_slotTransfer;  // read, write, clear; the slot reply hook
};

}  // namespace qal
