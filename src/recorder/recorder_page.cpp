// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder page of the main window: the recording list, the copy into a file and the
// target folder choosers (drive or root, folder tree, the folder's files).

#include "recorder/recorder_page.h"

#include "app/dialogs.h"
#include "app/page_host.h"
#include "app/widget_place.h"
#include "link/device_link.h"
#include "recorder/recorder_operations.h"
#include "recorder/recorder_items.h"
#include "recorder/recording_view.h"
#include "memory/work_stream.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <utility>

namespace qal {

namespace {

constexpr int kNameColumnWidth = 157;
constexpr int kRowHeight = 20;
constexpr int kFileItemHeight = 13;

// The model of a view, typed.
QFileSystemModel* fileModel(QAbstractItemView* view) { return qobject_cast<QFileSystemModel*>(view->model()); }

// The widest caption `L_Deco` shows: its width stays, so a new rate does not lay the page out
// again.
const QString kCaptionSample = QStringLiteral("Compression Rate: 00.000");

}  // namespace

// ---- the page's view of a running job ---------------------------------------------------------

RecorderPageView::RecorderPageView(QProgressBar* progress, QLabel* caption, std::function<void()> showCopy,
                                   QWidget* page)
    : QObject(page),
      m_progress(progress),
      m_caption(caption),
      m_showCopy(std::move(showCopy)),
      m_pace(std::bind_front(&RecorderPageView::show, this)) {
    setObjectName(QStringLiteral("RecorderPageView"));
}

void RecorderPageView::begin(Operation& job, bool copy) {
    m_running = &job;
    m_copying = copy;
}

void RecorderPageView::end() {
    flush();
    m_running = nullptr;
    m_copying = false;
}

void RecorderPageView::postProgress(int percent) {
    m_pendingProgress = percent;
    m_pace.changed();
}

void RecorderPageView::postCaption(const QString& text) {
    m_pendingCaption = text;
    m_pace.changed();
}

void RecorderPageView::flush() { m_pace.flush(); }

bool RecorderPageView::show() {
    bool changed = false;
    if (m_pendingProgress) {
        changed |= showValue(m_progress, *std::exchange(m_pendingProgress, std::nullopt));
        // The recording being copied, as far as it came.
        if (copying()) {
            m_showCopy();
            changed = true;
        }
    }
    if (m_pendingCaption) changed |= showText(m_caption, *std::exchange(m_pendingCaption, std::nullopt));
    return changed;
}

RecorderPageView* recorderPageView(const QWidget* page) {
    return page ? page->findChild<RecorderPageView*>(QStringLiteral("RecorderPageView"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

// ---- the page -----------------------------------------------------------------------------------

RecorderPage::RecorderPage(PageHost& host, WorkStore& work, QWidget* parent)
    : QWidget(parent), m_host(host), m_link(host.link()), m_dialogs(host.dialogs()), m_work(work) {
    QWidget* page = this;
    B_List = named<QPushButton>(page, "B_List", RecorderPage::tr("&Load List"));
    B_List->setToolTip(RecorderPage::tr("Lists the recordings stored in the device"));
    connect(B_List, &QPushButton::clicked, this, &RecorderPage::B_ListClick);

    SG_Files = named<QTableWidget>(page, "SG_Files");
    SG_Files->setColumnCount(1);
    SG_Files->setRowCount(1);
    SG_Files->horizontalHeader()->hide();
    SG_Files->verticalHeader()->hide();
    SG_Files->setColumnWidth(0, kNameColumnWidth);
    SG_Files->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SG_Files->verticalHeader()->setDefaultSectionSize(std::max(kRowHeight, SG_Files->fontMetrics().height() + 4));
    SG_Files->setShowGrid(false);
    SG_Files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_Files->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_Files->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SG_Files->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SG_Files->setMinimumWidth(textWidth(SG_Files, 22, 161));
    SG_Files->setAccessibleName(RecorderPage::tr("Recordings"));
    SG_Files->setToolTip(RecorderPage::tr("The device's recordings; the chosen row is copied"));

    B_Files = named<QPushButton>(page, "B_Files", RecorderPage::tr("&Copy File"));
    B_Files->setToolTip(RecorderPage::tr("Copies the chosen recording into the folder on the right"));
    connect(B_Files, &QPushButton::clicked, this, &RecorderPage::B_FilesClick);
    PB_Files = named<QProgressBar>(page, "PB_Files");
    PB_Files->setRange(0, 100);
    PB_Files->setValue(0);
    PB_Files->setTextVisible(true);
    PB_Files->setFormat(QStringLiteral("%p%"));
    PB_Files->setMinimumWidth(209);
    PB_Files->setAccessibleName(RecorderPage::tr("Copy progress"));
    CB_Deco = named<QCheckBox>(page, "CB_Deco", RecorderPage::tr("Decompress to WAV"));
    CB_Deco->setChecked(true);
    CB_Deco->setToolTip(RecorderPage::tr("Ticked: a WAV file; not ticked: the device's data as sent (.HEX)"));
    CB_Flac = named<QCheckBox>(page, "CB_Flac", QStringLiteral("FLAC"));
    CB_Flac->setToolTip(
        RecorderPage::tr("Ticked: the decompressed recording as a FLAC file (File<row>.FLAC) instead of WAV"));
    connect(CB_Deco, &QCheckBox::toggled, CB_Flac, &QWidget::setEnabled);
    L_Deco = named<QLabel>(page, "L_Deco", RecorderPage::tr("Compression Rate:"));
    L_Deco->setAccessibleDescription(RecorderPage::tr("Compression rate"));
    L_Deco->setAlignment(Qt::AlignCenter);
    L_Deco->setFixedWidth(sampleWidth(L_Deco, kCaptionSample, 4));

    // Drive (or file-system root), its folders, the chosen folder's files.
    DCB_Rec = named<QComboBox>(page, "DCB_Rec");
    for (const QFileInfo& drive : QDir::drives())
        DCB_Rec->addItem(QDir::toNativeSeparators(drive.absoluteFilePath()).toUpper(), drive.absoluteFilePath());
    DCB_Rec->setAccessibleName(RecorderPage::tr("Target drive"));
    DCB_Rec->setToolTip(RecorderPage::tr("The drive the copies go to"));

    DLB_RFile = named<QTreeView>(page, "DLB_RFile");
    auto* folders = new QFileSystemModel(DLB_RFile);
    folders->setObjectName(QStringLiteral("DLB_RFileModel"));
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders->setRootPath(QString());
    DLB_RFile->setModel(folders);
    DLB_RFile->setHeaderHidden(true);
    for (int column = 1; column < folders->columnCount(); ++column) DLB_RFile->hideColumn(column);
    DLB_RFile->setMinimumWidth(textWidth(DLB_RFile, 30, 160));
    DLB_RFile->setAccessibleName(RecorderPage::tr("Target folder"));
    DLB_RFile->setToolTip(RecorderPage::tr("The folder the copies go to"));

    FLB_Files = named<QListView>(page, "FLB_Files");
    FLB_Files->setUniformItemSizes(true);
    FLB_Files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FLB_Files->setStyleSheet(QStringLiteral("QListView#FLB_Files::item { height: %1px; }")
                                 .arg(std::max(kFileItemHeight, FLB_Files->fontMetrics().height())));
    FLB_Files->setMinimumWidth(textWidth(FLB_Files, 20, 140));
    FLB_Files->setAccessibleName(RecorderPage::tr("Files in the target folder"));

    E_Target = named<QLineEdit>(page, "E_Target");
    E_Target->setReadOnly(true);
    E_Target->setAccessibleName(RecorderPage::tr("Copies go to"));
    E_Target->setToolTip(RecorderPage::tr("The folder the copies go to, whole"));

    B_OpenRec = named<QPushButton>(page, "B_OpenRec", RecorderPage::tr("&Open recording…"));
    B_OpenRec->setToolTip(RecorderPage::tr("Shows a .WAV or .FLAC file or a raw .HEX copy below, to see and play"));
    connect(B_OpenRec, &QPushButton::clicked, this, &RecorderPage::B_OpenRecClick);
    RV_Recording = named<RecordingView>(page, "RV_Recording");
    RV_Recording->audioOutput = [this] { return audioOutput ? audioOutput() : QString(); };
    connect(RV_Recording, &RecordingView::problem, this, [this](const QString& text) { m_dialogs.information(text); });

    // The list on the left; the copy in the middle; where the copies go on the right.
    auto* list = new QVBoxLayout;
    list->addSpacing(24);
    list->addWidget(B_List, 0, Qt::AlignHCenter);
    list->addSpacing(8);
    list->addWidget(SG_Files, 1);
    auto* copy = new QVBoxLayout;
    copy->setSpacing(16);
    copy->addSpacing(88);
    copy->addWidget(B_Files, 0, Qt::AlignHCenter);
    copy->addWidget(PB_Files);
    auto* output = new QHBoxLayout;
    output->setSpacing(12);
    output->addStretch(1);
    output->addWidget(CB_Deco);
    output->addWidget(CB_Flac);
    output->addStretch(1);
    copy->addLayout(output);
    copy->addWidget(L_Deco, 0, Qt::AlignHCenter);
    copy->addStretch(1);
    copy->addWidget(B_OpenRec, 0, Qt::AlignHCenter);
    auto* target = new QGridLayout;
    target->setSpacing(6);
    target->addWidget(DCB_Rec, 0, 0, 1, 2);
    target->addWidget(DLB_RFile, 1, 0);
    target->addWidget(FLB_Files, 1, 1);
    target->addWidget(E_Target, 2, 0, 1, 2);
    target->setColumnStretch(0, 3);
    target->setColumnStretch(1, 2);
    target->setRowStretch(1, 1);
    auto* choosers = new QHBoxLayout;
    choosers->setSpacing(16);
    choosers->addLayout(list);
    choosers->addLayout(copy);
    choosers->addLayout(target, 1);
    // The recording view below, across the page.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 8, 16, 16);
    layout->setSpacing(12);
    layout->addLayout(choosers, 3);
    layout->addWidget(RV_Recording, 2);
    tabOrder({B_List, SG_Files, B_Files, CB_Deco, CB_Flac, B_OpenRec, DCB_Rec, DLB_RFile, FLB_Files, E_Target,
              RV_Recording->B_Play, RV_Recording->CB_HexFormat});

    connect(DCB_Rec, &QComboBox::activated, this,
            [this](int index) { setRecorderFolder(DCB_Rec->itemData(index).toString()); });
    connect(DLB_RFile->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid()) return;
                const QString path = fileModel(DLB_RFile)->filePath(current);
                if (path.isEmpty() || path == m_recorderFolder) return;
                m_recorderFolder = path;
                E_Target->setText(QDir::toNativeSeparators(path));
                E_Target->setCursorPosition(0);
                refreshRecorderFiles();
                QSettings().setValue(QStringLiteral("folders/recorder"), m_recorderFolder);
            });

    m_recorder = new RecorderOperations(m_link, m_work.WorkStream, this);
    m_recorder->decompress = [this] { return CB_Deco->isChecked(); };
    m_recorder->flac = [this] { return CB_Flac->isChecked(); };
    m_recorder->keepWorkCopy = true;
    // Each block is summed up for the recording view as it is stored; the view shows them at the
    // screen's pace (below).
    m_recorder->blockStored = [this](std::span<const std::uint8_t> block, std::span<const std::uint8_t> pcm) {
        RV_Recording->copyBlock(block, pcm, m_recorder->RecordingFormat, m_recorder->UnitsReceived,
                                m_recorder->RecordingLength);
    };
    m_host.bindJob(*m_recorder, [this] { return m_recorderJob; });
    connect(m_recorder, &RecorderOperations::listCleared, this, [this] {
        SG_Files->clearContents();
        SG_Files->setRowCount(1);
    });
    connect(m_recorder, &RecorderOperations::listEntry, this, [this](const QString& name) {
        // A second and later entry gets a new last row; the name goes into the first empty
        // cell from the top.
        auto cellText = [this](int row) {
            const QTableWidgetItem* item = SG_Files->item(row, 0);
            return item ? item->text() : QString();
        };
        if (!cellText(0).isEmpty()) SG_Files->setRowCount(SG_Files->rowCount() + 1);
        for (int row = 0; row < SG_Files->rowCount(); ++row) {
            if (cellText(row).isEmpty()) {
                SG_Files->setItem(row, 0, new QTableWidgetItem(name));
                break;
            }
        }
    });
    // The copy's progress and rate go through the page's view (recorder/recorder_page.h).
    auto* view = new RecorderPageView(
        PB_Files, L_Deco,
        [this] {
            RV_Recording->copyProgress(m_recorder->RecordingFormat, m_recorder->UnitsReceived,
                                       m_recorder->RecordingLength);
        },
        page);
    connect(m_recorder, &Operation::progressChanged, view, [view](int percent, int) { view->postProgress(percent); });
    connect(m_recorder, &Operation::captionChanged, view, &RecorderPageView::postCaption);
    // The last values show as the job ends, while its controls are still off.
    connect(m_recorder, &Operation::busyChanged, view, [view](bool busy) {
        if (!busy) view->flush();
    });
    connect(m_recorder, &Operation::busyChanged, this, [this](bool busy) {
        B_List->setEnabled(!busy);
        B_Files->setEnabled(!busy);
        B_OpenRec->setEnabled(!busy);
        // The other pages cannot be shown meanwhile: leaving the page would end the job.
        m_host.keepPage(this, busy);
    });

    setRecorderFolder(QDir::currentPath());
    restoreSettings();
    bindSettings();
}

void RecorderPage::restoreSettings() {
    QSettings settings;
    if (settings.contains(QStringLiteral("recorder/decompress")))
        CB_Deco->setChecked(settings.value(QStringLiteral("recorder/decompress")).toBool());
    CB_Flac->setChecked(settings.value(QStringLiteral("recorder/flac"), false).toBool());
    CB_Flac->setEnabled(CB_Deco->isChecked());
    if (settings.contains(QStringLiteral("recorder/hexFormat")))
        RV_Recording->setHexFormat(
            static_cast<std::uint8_t>(settings.value(QStringLiteral("recorder/hexFormat")).toUInt()));
    const QString folder = settings.value(QStringLiteral("folders/recorder")).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) setRecorderFolder(folder);
}

void RecorderPage::bindSettings() {
    auto store = [](const char* key, const QVariant& value) { QSettings().setValue(QLatin1String(key), value); };
    connect(CB_Deco, &QCheckBox::toggled, this, [store](bool on) { store("recorder/decompress", on); });
    connect(CB_Flac, &QCheckBox::toggled, this, [store](bool on) { store("recorder/flac", on); });
    connect(RV_Recording, &RecordingView::hexFormatChosen, this,
            [store](std::uint8_t format) { store("recorder/hexFormat", format); });
}

void RecorderPage::setRecorderFolder(const QString& path) {
    const QString folder = QDir(path).absolutePath();
    m_recorderFolder = folder;
    E_Target->setText(QDir::toNativeSeparators(folder));
    E_Target->setCursorPosition(0);
    // The drive chooser shows the root the folder lies on.
    for (int i = 0; i < DCB_Rec->count(); ++i) {
        const QString root = DCB_Rec->itemData(i).toString();
        if (folder.startsWith(root, Qt::CaseInsensitive)) DCB_Rec->setCurrentIndex(i);
    }
    QFileSystemModel* folders = fileModel(DLB_RFile);
    const QModelIndex index = folders->index(folder);
    if (index.isValid()) {
        // Only the way to the chosen folder stays open.
        DLB_RFile->collapseAll();
        DLB_RFile->setCurrentIndex(index);
        DLB_RFile->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    refreshRecorderFiles();
}

void RecorderPage::refreshRecorderFiles() {
    // A fresh model reads the folder anew (a saved copy shows at once).
    QAbstractItemModel* old = FLB_Files->model();
    auto* files = new QFileSystemModel(FLB_Files);
    files->setObjectName(QStringLiteral("FLB_FilesModel"));
    files->setFilter(QDir::Files | QDir::Hidden | QDir::System);
    files->setRootPath(m_recorderFolder);
    FLB_Files->setModel(files);
    FLB_Files->setRootIndex(files->index(m_recorderFolder));
    delete old;
}

// ---- recorder jobs ----------------------------------------------------------------------------
//
// Each button starts a coroutine and returns: the job runs on the window's event loop while
// the window, its dialogs and its timers go on. The coroutine holds the window's one-job scope
// until the job ends; the job object is the window's own, so a window closed meanwhile drops
// the exchange that waits and the coroutine is not resumed. A job that ended because the
// connection went away has had its message from the link; one the user cancelled gets none.

namespace {

bool showsOutcome(const OperationOutcome& outcome) {
    return outcome.kind != EndKind::Cancelled && !connectionGone(outcome.kind);
}

}  // namespace

void RecorderPage::B_ListClick() {
    [](RecorderPage& w) -> QCoro::Task<> {
        const JobScope job(w.m_host);
        if (!job) co_return;
        RecorderPageView& view = *recorderPageView(&w);
        w.m_recorderJob = RecorderPage::tr("recording list");
        view.begin(*w.m_recorder, false);
        const OperationOutcome outcome = co_await w.m_recorder->listRecordings();
        view.end();
        if (showsOutcome(outcome)) w.m_host.showJobResult(outcome.text);
        emit view.jobEnded();
    }(*this);
}

void RecorderPage::B_FilesClick() {
    [](RecorderPage& w) -> QCoro::Task<> {
        const JobScope job(w.m_host);
        if (!job) co_return;
        RecorderPageView& view = *recorderPageView(&w);
        // The grid's current row (the top of its selection); row 0 when nothing was chosen.
        int row = w.SG_Files->currentRow();
        const auto ranges = w.SG_Files->selectedRanges();
        if (!ranges.isEmpty()) row = ranges.first().topRow();
        if (row < 0) row = 0;
        w.m_recorderJob = RecorderPage::tr("recording copy");
        w.RV_Recording->beginCopy(QStringLiteral("File%1").arg(row));
        view.begin(*w.m_recorder, true);
        // The copy replaces the work stream's recording as well (with nothing when it fails).
        w.m_work.WorkRecording.reset();
        const OperationOutcome outcome =
            co_await w.m_recorder->copyRecording(static_cast<std::uint32_t>(row), w.m_recorderFolder);
        view.end();
        w.m_work.WorkRecording = w.m_recorder->workCopy();
        if (outcome.ok) {
            w.refreshRecorderFiles();
            const QString path = w.m_recorder->copyPath();
            const bool flac = w.m_recorder->copyRoute().flac;
            w.m_lastRawCopy = w.m_recorder->copyRoute().decompress ? QString() : path;
            w.RV_Recording->showCopied(w.m_work.WorkRecording, w.m_lastRawCopy.isEmpty(), w.m_recorder->RecordingFormat,
                                       QFileInfo(path).fileName(),
                                       flac || !w.m_lastRawCopy.isEmpty() ? QString() : path);
        } else {
            w.RV_Recording->clear();
        }
        if (showsOutcome(outcome)) w.m_host.showJobResult(outcome.text);
        emit view.jobEnded();
    }(*this);
}

void RecorderPage::B_OpenRecClick() {
    FileDialogSettings settings{
        QStringLiteral("*.WAV"),
        RecorderPage::tr(
            "Recordings *.WAV, *.FLAC, *.HEX|*.WAV;*.FLAC;*.HEX|WAV files *.WAV|*.WAV|FLAC files *.FLAC|*.FLAC|"
            "Raw copies *.HEX|*.HEX"),
        m_recorderFolder};
    const std::optional<QString> path = m_dialogs.openFile(settings);
    if (!path) return;
    // A raw copy made in this run is read with the format the device gave it.
    if (QFileInfo(*path) == QFileInfo(m_lastRawCopy)) RV_Recording->setHexFormat(m_recorder->RecordingFormat);
    QString error;
    if (!RV_Recording->openFile(*path, &error)) m_dialogs.information(error);
}

}  // namespace qal
