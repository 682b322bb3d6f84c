// The controls the window adds beyond its fixed layout: undo and redo, the exchange with the
// public station table and the program folder line. They sit in the free right half of the
// top bar's second row, so no control of the fixed layout moves.

#include "app/TVarneloForm.h"

#include "core/Convert.h"
#include "widgets/TUpdateReportForm.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>
#include <iterator>

namespace {
// The parent widget owns the button, and the geometry is in the bar's own pixels. No focus policy
// here means a click leaves the focus where it was; BuildKeys later gives BtnAutoFit, BtnUndo and
// BtnRedo a strong one.
QPushButton* SmallButton(QWidget* parent, const char* name, const QString& caption,
                         const QString& tip, const QRect& geometry) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Two patterns parted by ";;", shared by the open and the save dialog.
const QString kJsonFilter = QStringLiteral("公開観測点表 (*.json);;すべてのファイル (*)");
} // namespace

// Has to run before BuildKeys, which uses the buttons made here. BtnAutoFit gets no click handler
// in this method: BuildKeys connects it together with its shortcut.
void TVarneloForm::BuildExtras(QWidget* bar) {
    BtnAutoFit = SmallButton(bar, "BtnAutoFit", QStringLiteral("自動補正"),
                             QStringLiteral("観測点を画像の点に合わせる"), {398, 38, 75, 22});

    BtnUndo = SmallButton(bar, "BtnUndo", QStringLiteral("↶"), QStringLiteral("元に戻す (Ctrl+Z)"),
                          {526, 38, 36, 22});
    BtnRedo = SmallButton(bar, "BtnRedo", QStringLiteral("↷"),
                          QStringLiteral("やり直し (Ctrl+Shift+Z, Ctrl+Y)"), {565, 38, 36, 22});
    connect(BtnUndo, &QPushButton::clicked, this, [this] { m_model.Undo(); });
    connect(BtnRedo, &QPushButton::clicked, this, [this] { m_model.Redo(); });

    auto* undo = new QAction(this);
    undo->setObjectName(QStringLiteral("ActUndo"));
    undo->setShortcuts(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WindowShortcut);
    connect(undo, &QAction::triggered, this, [this] { m_model.Undo(); });
    addAction(undo);
    auto* redo = new QAction(this);
    redo->setObjectName(QStringLiteral("ActRedo"));
    // Both sequences are spelled out because the platform's standard redo key differs between
    // systems, and the tooltip names these two.
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    redo->setShortcutContext(Qt::WindowShortcut);
    connect(redo, &QAction::triggered, this, [this] { m_model.Redo(); });
    addAction(redo);

    // The stack's own actions would step past a running operation; ours go through the model.
    QUndoStack& stack = m_model.UndoStack();
    connect(&stack, &QUndoStack::indexChanged, this, &TVarneloForm::ShowUndoState);
    connect(&stack, &QUndoStack::cleanChanged, this, &TVarneloForm::ShowUndoState);
    // The signals come only on a change, so the first state has to be set by hand.
    ShowUndoState();

    BtnMore = new QToolButton(bar);
    BtnMore->setObjectName(QStringLiteral("BtnMore"));
    BtnMore->setText(QStringLiteral("その他"));
    BtnMore->setGeometry(611, 38, 75, 22);
    BtnMore->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(BtnMore);
    menu->setObjectName(QStringLiteral("PopupMenuMore"));
    QAction* importJson = menu->addAction(QStringLiteral("公開観測点表を読み込む..."));
    importJson->setObjectName(QStringLiteral("ActImportJson"));
    QAction* exportJson = menu->addAction(QStringLiteral("公開観測点表に書き出す..."));
    exportJson->setObjectName(QStringLiteral("ActExportJson"));
    m_updateReportAction = menu->addAction(QStringLiteral("更新の報告..."));
    m_updateReportAction->setObjectName(QStringLiteral("ActUpdateReport"));
    connect(m_updateReportAction, &QAction::triggered, this, [this] { ShowUpdateReport(); });
    menu->addSeparator();
    // The text stays empty until the menu opens. The entry is disabled because it is a line to
    // read, not a command.
    m_programFolderAction = menu->addAction(QString());
    m_programFolderAction->setObjectName(QStringLiteral("ActProgramFolder"));
    m_programFolderAction->setEnabled(false);
    // Both entries are brought up to date at each opening, so nothing else has to track the report
    // or the folder. A non-empty ProgramFolderLine replaces the whole text, label included.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        m_updateReportAction->setEnabled(m_model.UpdateReport() != nullptr);
        m_programFolderAction->setText(
            ProgramFolderLine.isEmpty() ? QStringLiteral("プログラムフォルダ: ") + m_model.AppDir()
                                        : ProgramFolderLine);
    });
    BtnMore->setMenu(menu);
    connect(importJson, &QAction::triggered, this, [this] {
        // JsonFileAsker, when set, stands in for the dialog: false asks for a file to read, true
        // for one to write. An empty answer means cancelled, and the model is not called.
        const QString file =
            JsonFileAsker
                ? JsonFileAsker(false)
                : QFileDialog::getOpenFileName(this, QStringLiteral("公開観測点表を読み込む"),
                                               m_model.AppDir(), kJsonFilter);
        if (!file.isEmpty())
            m_model.ImportPublicTable(file);
    });
    connect(exportJson, &QAction::triggered, this, [this] {
        // The dialog puts no question about an existing file; the chosen path goes to
        // ExportPublicTable as it is.
        const QString file = JsonFileAsker
                                 ? JsonFileAsker(true)
                                 : QFileDialog::getSaveFileName(
                                       this, QStringLiteral("公開観測点表に書き出す"),
                                       m_model.AppDir() + QStringLiteral("/intensity-points.json"),
                                       kJsonFilter, nullptr, QFileDialog::DontConfirmOverwrite);
        if (!file.isEmpty())
            m_model.ExportPublicTable(file);
    });
}

// Reads everything afresh from the model and the stack, so it may be called at any time and in any
// order.
void TVarneloForm::ShowUndoState() {
    const QUndoStack& stack = m_model.UndoStack();
    // An area-code run is one step in the making: no step may be taken under it.
    const bool free = !m_model.AreaCodeRunning();
    BtnUndo->setEnabled(free && stack.canUndo());
    BtnRedo->setEnabled(free && stack.canRedo());
    // The tooltip follows the stack alone: during an area-code run the button is greyed but still
    // names the step that waits.
    BtnUndo->setToolTip(stack.canUndo()
                            ? QStringLiteral("元に戻す: %1 (Ctrl+Z)").arg(stack.undoText())
                            : QStringLiteral("元に戻す (Ctrl+Z)"));
    BtnRedo->setToolTip(
        stack.canRedo()
            ? QStringLiteral("やり直し: %1 (Ctrl+Shift+Z, Ctrl+Y)").arg(stack.redoText())
            : QStringLiteral("やり直し (Ctrl+Shift+Z, Ctrl+Y)"));
}

// The stack signals only its own changes, so a run that starts or ends needs this call to grey or
// free the buttons.
void TVarneloForm::AreaCodeRunChanged() {
    ShowUndoState();
}

void TVarneloForm::ShowUpdateReport() {
    const TTableUpdate* update = m_model.UpdateReport();
    if (!update)
        return;
    // Made on first use and then kept. The window is its parent, so the pointer captured by Locate
    // stays valid as long as the form lives.
    if (!m_updateReportForm) {
        m_updateReportForm = new TUpdateReportForm(this);
        m_updateReportForm->setWindowFlag(Qt::Tool);
        // A station of the report: its row in the list, and the zoomed view on it.
        m_updateReportForm->Locate = [this](const QString& code) {
            // The first station with the code wins; a code that is not in the table changes
            // nothing.
            for (int i = 0; i < m_model.Table().Count(); ++i)
                if (m_model.Table()[i]->Code == code) {
                    // The row is selected first, because the double-click handler is given no row
                    // of its own.
                    SelectRow(i);
                    m_editor.ListView1DblClick();
                    return;
                }
        };
    }
    // Read before Show, which would change the answer. A report already open stays where the user
    // put it; one that was closed is placed anew.
    const bool first = !m_updateReportForm->isVisible();
    m_updateReportForm->Show(*update, m_model.UpdateSummary());
    // Beside the window, so that the map and the list stay in sight.
    if (!first || !screen())
        return;
    const auto place = [this] {
        const QSize frame = m_updateReportForm->frameGeometry().size();
        m_updateReportForm->move(
            TUpdateReportForm::PlaceBeside(frameGeometry(), frame, screen()->availableGeometry()));
    };
    place();
    // Again once the window manager has framed it: its title bar then lines up.
    QTimer::singleShot(300, m_updateReportForm, place);
}

void TVarneloForm::RefreshCalibration() {
    const TCalibrationTexts& boxes = m_model.Table().CalibrationTexts();
    // The order must match m_calibrationEdits, since the loop pairs the two by index.
    const QString* texts[6] = {&boxes.X0, &boxes.Y0,   &boxes.X1,
                               &boxes.Y1, &boxes.OffX, &boxes.OffY};
    // setText moves the cursor to the end and drops the selection and the box's own undo history,
    // so a box that already shows the right text is left alone.
    for (int i = 0; i < 6; ++i)
        if (m_calibrationEdits[i]->text() != *texts[i])
            m_calibrationEdits[i]->setText(*texts[i]);
}

bool TVarneloForm::CalibrationBoxesHold(bool offY) {
    const auto problem =
        TVarneloModel::CheckCalibrationBoxes(m_model.Table().CalibrationTexts(), offY);
    if (!problem)
        return true;
    ShowMessage(problem->Text);
    // Box is an index into the same six edits. The faulty text is selected so that typing replaces
    // it.
    m_calibrationEdits[problem->Box]->setFocus(Qt::OtherFocusReason);
    m_calibrationEdits[problem->Box]->selectAll();
    return false;
}

bool TVarneloForm::CalibrationBoxEvent(QLineEdit* box, QEvent* event) {
    // A box that is not among the six gives the index 6, and its event passes on untouched.
    const int i = int(std::find(std::begin(m_calibrationEdits), std::end(m_calibrationEdits), box) -
                      std::begin(m_calibrationEdits));
    if (i >= 6)
        return false;
    // Remembers the text Escape will bring back. The event is not consumed, so the box still takes
    // the focus normally.
    if (event->type() == QEvent::FocusIn) {
        m_calibrationBefore[i] = box->text();
    } else if (event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
               box->text() != m_calibrationBefore[i]) {
        // With "12" on entry and "15" typed, the first Escape restores "12" and is consumed. A
        // second finds the text unchanged, returns false and keeps its usual meaning.
        box->setText(m_calibrationBefore[i]);
        box->selectAll();
        return true;
    }
    return false;
}
