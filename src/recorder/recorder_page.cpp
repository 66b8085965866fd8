// The Recorder page of the main window: the recording list, the copy into a file and the
// target folder choosers (drive or root, folder tree, the folder's files).

#include "app/main_window.h"
#include "app/widget_place.h"
#include "link/device_link.h"
#include "link/event_wait.h"
#include "recorder/recorder_operations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>

namespace qal {

namespace {

constexpr int kNameColumnWidth = 157;
constexpr int kRowHeight = 20;
constexpr int kFileItemHeight = 13;

// The model of a view, typed.
QFileSystemModel* fileModel(QAbstractItemView* view) {
    return qobject_cast<QFileSystemModel*>(view->model());
}

}  // namespace

void TFMain::buildRecorderPage() {
    QWidget* page = TS_Recorder;
    B_List = place<QPushButton>(page, "B_List", 62, 32, 75, 25, QStringLiteral("Load List"));
    connect(B_List, &QPushButton::clicked, this, &TFMain::B_ListClick);

    SG_Files = place<QTableWidget>(page, "SG_Files", 24, 72, 161, 417);
    SG_Files->setColumnCount(1);
    SG_Files->setRowCount(1);
    SG_Files->horizontalHeader()->hide();
    SG_Files->verticalHeader()->hide();
    SG_Files->setColumnWidth(0, kNameColumnWidth);
    SG_Files->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SG_Files->verticalHeader()->setDefaultSectionSize(kRowHeight);
    SG_Files->setShowGrid(false);
    SG_Files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_Files->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_Files->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SG_Files->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    B_Files = place<QPushButton>(page, "B_Files", 264, 104, 75, 25, QStringLiteral("Copy File"));
    connect(B_Files, &QPushButton::clicked, this, &TFMain::B_FilesClick);
    PB_Files = place<QProgressBar>(page, "PB_Files", 200, 152, 209, 17);
    PB_Files->setRange(0, 100);
    PB_Files->setValue(0);
    PB_Files->setTextVisible(false);
    CB_Deco = place<QCheckBox>(page, "CB_Deco", 248, 192, 121, 17, QStringLiteral("Decompress to WAV"));
    CB_Deco->setChecked(true);
    L_Deco = place<QLabel>(page, "L_Deco", 248, 224, 89, 13, QStringLiteral("Compression Rate:"));

    // Drive (or file-system root), its folders, the chosen folder's files.
    DCB_Rec = place<QComboBox>(page, "DCB_Rec", 432, 8, 513, 19);
    for (const QFileInfo& drive : QDir::drives())
        DCB_Rec->addItem(QDir::toNativeSeparators(drive.absoluteFilePath()).toUpper(), drive.absoluteFilePath());

    DLB_RFile = place<QTreeView>(page, "DLB_RFile", 424, 32, 305, 457);
    auto* folders = new QFileSystemModel(DLB_RFile);
    folders->setObjectName(QStringLiteral("DLB_RFileModel"));
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders->setRootPath(QString());
    DLB_RFile->setModel(folders);
    DLB_RFile->setHeaderHidden(true);
    for (int column = 1; column < folders->columnCount(); ++column) DLB_RFile->hideColumn(column);

    FLB_Files = place<QListView>(page, "FLB_Files", 736, 32, 209, 457);
    FLB_Files->setUniformItemSizes(true);
    FLB_Files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FLB_Files->setStyleSheet(QStringLiteral("QListView#FLB_Files::item { height: %1px; }").arg(kFileItemHeight));

    connect(DCB_Rec, &QComboBox::activated, this, [this](int index) {
        setRecorderFolder(DCB_Rec->itemData(index).toString());
    });
    connect(DLB_RFile->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid()) return;
                const QString path = fileModel(DLB_RFile)->filePath(current);
                if (path.isEmpty() || path == m_recorderFolder) return;
                m_recorderFolder = path;
                refreshRecorderFiles();
            });

    m_recorder = new RecorderOperations(m_link, WorkStream, this);
    m_recorder->decompress = [this] { return CB_Deco->isChecked(); };
    connect(m_recorder, &RecorderOperations::listCleared, this, [this] {
        SG_Files->clearContents();
        SG_Files->setRowCount(1);
        pumpOnce();  // the emptied grid shows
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
    connect(m_recorder, &Operation::progressChanged, PB_Files, [this](int percent, int) { PB_Files->setValue(percent); });
    connect(m_recorder, &Operation::captionChanged, L_Deco, [this](const QString& caption) {
        L_Deco->setText(caption);
        L_Deco->resize(std::max(L_Deco->width(), L_Deco->sizeHint().width()), L_Deco->height());
    });
    connect(m_recorder, &Operation::busyChanged, this, [this](bool busy) {
        B_List->setEnabled(!busy);
        B_Files->setEnabled(!busy);
    });

    setRecorderFolder(QDir::currentPath());
}

QString TFMain::recorderFolder() const {
    return m_recorderFolder;
}

void TFMain::setRecorderFolder(const QString& path) {
    const QString folder = QDir(path).absolutePath();
    m_recorderFolder = folder;
    // The drive chooser shows the root the folder lies on.
    for (int i = 0; i < DCB_Rec->count(); ++i) {
        const QString root = DCB_Rec->itemData(i).toString();
        if (folder.startsWith(root, Qt::CaseInsensitive)) DCB_Rec->setCurrentIndex(i);
    }
    QFileSystemModel* folders = fileModel(DLB_RFile);
    const QModelIndex index = folders->index(folder);
    if (index.isValid()) {
        DLB_RFile->setCurrentIndex(index);
        DLB_RFile->scrollTo(index);
    }
    refreshRecorderFiles();
}

void TFMain::refreshRecorderFiles() {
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

void TFMain::B_ListClick() {
    const JobScope job(*this);
    if (!job) return;
    const OperationOutcome outcome = m_recorder->listRecordings();
    m_dialogs.information(outcome.text);
}

void TFMain::B_FilesClick() {
    const JobScope job(*this);
    if (!job) return;
    // The grid's current row (the top of its selection); row 0 when nothing was chosen.
    int row = SG_Files->currentRow();
    const auto ranges = SG_Files->selectedRanges();
    if (!ranges.isEmpty()) row = ranges.first().topRow();
    if (row < 0) row = 0;
    const OperationOutcome outcome = m_recorder->copyRecording(static_cast<std::uint32_t>(row), m_recorderFolder);
    if (outcome.ok) refreshRecorderFiles();
    m_dialogs.information(outcome.text);
}

}  // namespace qal
