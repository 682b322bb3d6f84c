#pragma once

#include "model/FormView.h"
#include "model/TMapEditor.h"
#include "model/TVarneloModel.h"

#include <QFont>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QAction;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QToolButton;
class QTreeView;
class TMapWidget;
class TSelectSpotForm;
class TDuplicateSpotsForm;
class TSpotListModel;
class TUpdateReportForm;

// The main window: the widgets of the table editor. It shows what the window model and the
// map editor decide and forwards every event to them.
class TVarneloForm : public QWidget, public IFormView {
    Q_OBJECT
public:
    // Runs the window creation steps with `appDir` as the program directory.
    explicit TVarneloForm(const QString& appDir, QWidget* parent = nullptr);
    ~TVarneloForm() override;

    // The application title and the font of every window; call before the first window.
    static void InitApplication();
    // Tahoma at 11 pixels, with a CJK font for the Japanese captions.
    static QFont ProgramFont();

    // Makes the dialogs that live for the whole run, after the main window: the spot picker,
    // then the duplicate check.
    void CreateDialogs();

    TVarneloModel& Model() { return m_model; }
    TMapEditor& Editor() { return m_editor; }
    TSelectSpotForm* SelectSpotForm() const { return m_selectSpotForm; }
    TDuplicateSpotsForm* DuplicateSpotsForm() const { return m_duplicateSpotsForm; }
    // The report of the update to today's station lists ("その他" > "更新の報告..."), shown
    // beside the window; nothing without an update in effect. Null until first shown.
    void ShowUpdateReport();
    TUpdateReportForm* UpdateReportForm() const { return m_updateReportForm; }
    // "program folder: ..." for the window's about line.
    QString ProgramFolderLine;

    // The duplicate check dialog; Button11Click shows it modally. Unset or null: no dialog.
    std::function<QDialog*()> DuplicateDialog;
    // Empties the duplicate check dialog's lists before the spots are freed.
    std::function<void()> ClearDuplicateLists;
    // The batch area-code assignment behind "地域コード".
    std::function<void()> AreaCodeBatch;
    // Asks for the public station table's file (true: to write); unset: a file dialog.
    std::function<QString(bool save)> JsonFileAsker;

    // IFormView
    void ShowMessage(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    void SetButtonEnabled(TFormButton button, bool enabled) override;
    void SetListRowCount(int count) override;
    void SetStatusText(const QString& text) override;
    int SelectedRow() override;
    void RepaintMap() override;
    void ProcessEvents() override;
    void SpotListEmptied() override;
    void RefreshList() override;
    void RefreshCalibration() override;
    void SelectRow(int row) override;
    void ShowDotEditPad(bool shown) override;
    void SetStatusLine(const QString& text) override;
    void AreaCodeRunChanged() override;
    // The whole text of the status line (the line shows it elided when it is too long).
    const QString& StatusLineText() const { return m_statusText; }

    // The least width of a message box whose title is `titleWidth` pixels wide.
    static int MessageMinimumWidth(int titleWidth);
    // What the status line says until a table is made or opened.
    static inline const QString StartHelp =
        QStringLiteral("開始 (Ctrl+O) から 新規、Kansokuten.tmpで継続、Kansokuten.datを再編集 "
                       "または 今日のリストで更新 を選んでください");

    // The default size of the client area, and the smallest that shows all without scrolling.
    static constexpr int DefaultWidth = 700;
    static constexpr int DefaultHeight = 489;
    // The window's size and place when it is shown on a screen whose free area is `available`,
    // with `frame` the extra size of the window's frame: the default size, as far as it fits,
    // centred in the free area.
    static QRect PlaceOnScreen(QSize wanted, const QRect& available, QSize frame);
    // Where a window frame at `frame` goes so that it lies inside `available` (its title bar
    // first, when it is larger).
    static QPoint FrameInside(const QRect& frame, const QRect& available);

public slots:
    void Button9Click();
    void Button11Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTopBar();
    void BuildMapPanel();
    void BuildRightSide();
    void BuildCalibrationGroup();
    void BuildList();
    void BuildExtras(QWidget* bar);
    // TVarneloFormKeys.cpp: the scrolled client area, the status line, the review controls
    // and every key.
    void BuildContent();
    void BuildStatusLine();
    void BuildReviewControls(QWidget* bar);
    // Every button's key acts at once, as a window action; a greyed button says why when it
    // is pressed, by key or by mouse.
    void BuildKeys();
    // The keys of the review queue and of dot editing.
    void BuildEditKeys();
    // The list's Enter, the Tab order, the see-through pad and the list's columns.
    void BuildFocusOrder();
    QAction* WindowKey(const char* name, const QList<QKeySequence>& keys,
                       const std::function<void()>& run);
    // Why `button` is greyed, in the operator's words.
    QString WhyGreyed(const QAbstractButton* button) const;
    void SayWhyGreyed(const QAbstractButton* button);
    // "自動補正": a dot being edited is ended first; the status line follows what the fit did.
    void AutoFitClick();
    void ShowFitLine();
    // "再計算" and the starts that place stations: the boxes they read must hold.
    void RecalcClick();
    // The zoom key: ends a dot edit first.
    void ZoomKey();
    // The list's columns sized to their content.
    void SizeListColumns();
    void ShowUndoState();
    // Moves the window so that its frame lies on the screen, while it is being framed.
    void KeepFrameOnScreen();
    // Shows m_statusText as far as the line is wide.
    void ElideStatusLine();
    // Places the controls for the current size: the map and the list take the extra room.
    void Relayout();
    void FitListColumns();
    void ShowZoomCaption();
    // Greys the arrows of the pad that have reached their limit.
    void UpdateDotEditPad();
    void ShowReviewCount();
    // While a dot is edited in a window too small for the layout: scrolls it into sight.
    void KeepEditedDotInSight();
    // When the window is too small for the list: brings the selected row into the part of
    // the list in sight.
    void KeepSelectedRowInSight();
    // After the duplicate check: what it left on the status line.
    void ShowDuplicateResult();
    void ShowModelState();
    void Button5Click();
    QAbstractButton* ButtonOf(TFormButton button) const;
    // True when every box of "座標変換" that the step reads (with `offY` the station import's
    // OFF_Y) holds a value it can use; otherwise says which does not, in the operator's words,
    // and puts the focus there.
    bool CalibrationBoxesHold(bool offY);
    // Esc in a box of "座標変換" gives back its value from when it got the focus.
    bool CalibrationBoxEvent(QLineEdit* box, QEvent* event);

    TVarneloModel m_model;
    TMapEditor m_editor;
    TSpotListModel* m_listModel = nullptr;
    TSelectSpotForm* m_selectSpotForm = nullptr;
    TDuplicateSpotsForm* m_duplicateSpotsForm = nullptr;
    TUpdateReportForm* m_updateReportForm = nullptr;

    QToolButton* Button1 = nullptr;
    QMenu* m_startMenu = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button9 = nullptr;
    QPushButton* Button11 = nullptr;
    QPushButton* Button12 = nullptr;
    QPushButton* Button13 = nullptr;
    QPushButton* BtnDotEditUp = nullptr;
    QPushButton* BtnDotEditDown = nullptr;
    QPushButton* BtnDotEditLeft = nullptr;
    QPushButton* BtnDotEditRight = nullptr;
    QPushButton* BtnAutoFit = nullptr;
    QPushButton* BtnUndo = nullptr;
    QPushButton* BtnRedo = nullptr;
    QToolButton* BtnMore = nullptr;
    QAction* m_programFolderAction = nullptr;
    QAction* m_updateReportAction = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* StatusLine = nullptr;
    QLabel* LabelReview = nullptr;
    QPushButton* BtnPrev = nullptr;
    QPushButton* BtnNext = nullptr;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_mapPanel = nullptr;
    QWidget* m_rightGroups[3] = {};
    // Keys that act only while a dot is edited (Space, Enter).
    QList<QAction*> m_editKeys;
    // The buttons with a key: pressed while greyed, they say why.
    QList<QAbstractButton*> m_keyedButtons;
    QString m_statusText;
    // Until the window manager has framed the window: keep the frame on the screen.
    bool m_framing = false;
    bool m_placed = false;
    // The window was closed during an area-code run.
    bool m_closeAfterRun = false;
    QLabel* Label8 = nullptr;
    TMapWidget* PaintBox1 = nullptr;
    QTreeView* ListView1 = nullptr;
    QLineEdit* m_calibrationEdits[6] = {};
    QString m_calibrationBefore[6];
    QRadioButton* m_siteButtons[3] = {};
    QCheckBox* m_drawBoxes[7] = {};
};
