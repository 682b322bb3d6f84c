/*
 * Builds the main window of a station-table editor and links its widgets to a model and a map
 * editor. User input goes from the widgets into m_model and m_editor, which answer through the
 * form's IFormView methods, such as SetButtonEnabled, SetListRowCount and RepaintMap. The
 * constructor depends on order: the list model precedes the list view, and the widgets precede
 * m_model.Create. The map widget holds pointers to the model's bitmap and the editor's view, so
 * those two are shared state. Closing during an area-code run goes through m_closeAfterRun, set in
 * closeEvent and honoured in Button9Click.
 */
#include "app/TVarneloForm.h"

#include "app/AreaCodeLookups.h"

#include "core/Errors.h"
#include "render/TSpotListModel.h"
#include "widgets/TDuplicateSpotsForm.h"
#include "widgets/TMapWidget.h"
#include "widgets/TSelectSpotForm.h"
#include "widgets/TUpdateReportForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>

namespace {
// The right side lies below the top bar.
constexpr int TopBarHeight = 65;

// The parent owns the button, so no caller deletes it. The geometry is in the parent's
// coordinates, as no layout places these controls.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    return b;
}

// Without a layout nothing sizes the label, so it is fitted to its caption here. A label whose
// text changes later must be adjusted again, as SetStatusText does.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QPoint at) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->move(at);
    l->adjustSize();
    return l;
}

// A box with a short text is narrow, and window managers then cut its title to "V...": make
// room for the title in a title-bar font, with the frame's buttons beside it.
void KeepTitleWhole(QMessageBox& box) {
    // QMessageBox arranges itself in a grid layout. With any other layout the box keeps its own
    // width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    // The measure uses the box's own font, which need not be the font of the title bar;
    // MessageMinimumWidth adds a margin for the difference.
    const int title = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle());
    // The spacer has no height and sits in a new last row across all columns, so it widens the box
    // without moving its text or buttons. The layout takes ownership of it.
    grid->addItem(new QSpacerItem(TVarneloForm::MessageMinimumWidth(title), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void SetTextColor(QWidget* w, const QColor& color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}
} // namespace

// m_model is declared before m_editor and so is built first, which the editor needs because it
// takes the model. Both receive this form while every widget pointer is still null, so calls that
// touch widgets have to wait until the Build steps below are done.
TVarneloForm::TVarneloForm(const QString& appDir, QWidget* parent)
    : QWidget(parent, Qt::Window), m_model(*this, appDir), m_editor(m_model, *this) {
    setObjectName(QStringLiteral("VarneloForm"));
    UseAreaCodeLookup(m_model, *this, !HaveWebEngine);
    setWindowTitle(QStringLiteral("強震モニタの観測点データ作成"));
    setFont(ProgramFont());
    // The panels, groups and the list take m_content as their parent, so it has to exist before
    // the other Build steps.
    BuildContent();

    // Made before BuildRightSide, whose BuildList hands this model to the view.
    m_listModel = new TSpotListModel(m_model.Table().Spots(), this);
    m_listModel->Reviewed = [this](const TKDataRec& rec) { return m_model.IsReviewed(rec); };
    // A row is read while it is painted: report a failure after the paint, not inside it.
    m_listModel->OnError = [this](const QString& text) {
        // The zero timer runs once control is back in the event loop. The text is captured by
        // value, and with the form as context the call is dropped if the form is gone by then.
        QTimer::singleShot(0, this, [this, text] { ShowError(text); });
    };

    BuildTopBar();
    BuildMapPanel();
    BuildRightSide();
    BuildStatusLine();
    BuildKeys();

    // From here the model may call back into the form, so all widgets must stand by now.
    // ShowModelState follows because it reads the site choice from the model.
    m_model.Create();
    ShowModelState();
    Relayout();
    // This class's own: no subclass is made yet.
    TVarneloForm::SetStatusLine(StartHelp);
}

// Child widgets are deleted by the QWidget base destructor, after m_editor and m_model are gone.
// Calling Destroy in the body lets the model release its data while the list and the dialogs can
// still be told.
TVarneloForm::~TVarneloForm() {
    // The spots go before the widgets and dialogs that show them.
    m_model.Destroy();
}

void TVarneloForm::InitApplication() {
    // The application title of the message boxes. Not the display name, which Qt would add to
    // the window's caption.
    QCoreApplication::setApplicationName(QStringLiteral("Varnelo"));
    // The window speaks Japanese, so Qt's own words (はい, いいえ, キャンセル ...) should too.
    static QTranslator qtbase;
    // Qt keeps just a pointer to an installed translator, which is why the object is static. If
    // the file does not load, Qt's built-in texts stay as they are.
    if (qtbase.load(QStringLiteral("qtbase_ja"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtbase);
    QApplication::setFont(ProgramFont());
}

// The size is in pixels, not points, so the text keeps its proportion to the fixed pixel
// geometries of the controls. Characters that the first family lacks come from the second.
QFont TVarneloForm::ProgramFont() {
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK JP")});
    f.setPixelSize(11);
    return f;
}

// Each part is made once, so a second call changes nothing. An AreaCodeBatch set beforehand is
// kept, whereas DuplicateDialog and ClearDuplicateLists are replaced when the duplicate form is
// made.
void TVarneloForm::CreateDialogs() {
    if (!m_selectSpotForm) {
        // The site is asked through a function, so the picker can get the model's current value
        // instead of the one at creation.
        m_selectSpotForm = new TSelectSpotForm(
            m_model.Table().Spots(), [this] { return int(m_model.FKyoshinSite()); }, this);
        m_editor.Picker = m_selectSpotForm;
    }
    if (!m_duplicateSpotsForm) {
        // Parented to the window, so it outlives the spots it may point to until they are freed.
        m_duplicateSpotsForm = new TDuplicateSpotsForm(m_model.Table().Spots(), this);
        // A switch in the check is one undo step, which marks the table changed.
        m_duplicateSpotsForm->SwitchSpot = [this](const TKDataRec& spot, bool enabled) {
            return m_model.SetSpotEnabled(&spot, enabled);
        };
        // Button11Click compares this result with m_duplicateSpotsForm to decide whether to start
        // the check itself, so another dialog put here is just shown.
        DuplicateDialog = [this]() -> QDialog* { return m_duplicateSpotsForm; };
        ClearDuplicateLists = [this] { m_duplicateSpotsForm->ClearLists(); };
    }
    if (!AreaCodeBatch) {
        AreaCodeBatch = [this] { m_model.AssignAreaCodes(); };
    }
}

void TVarneloForm::BuildTopBar() {
    auto* bar = new QWidget(m_content);
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setGeometry(0, 0, 700, TopBarHeight);

    Button1 = new QToolButton(bar);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("開始"));
    Button1->setGeometry(4, 10, 75, 25);
    Button1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Button1->setPopupMode(QToolButton::MenuButtonPopup);
    m_startMenu = new QMenu(Button1);
    m_startMenu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* create = m_startMenu->addAction(QStringLiteral("新規"));
    create->setObjectName(QStringLiteral("CreateNewData"));
    QAction* temp = m_startMenu->addAction(QStringLiteral("Kansokuten.tmpで継続"));
    temp->setObjectName(QStringLiteral("EditTempData"));
    QAction* data = m_startMenu->addAction(QStringLiteral("Kansokuten.datを再編集"));
    data->setObjectName(QStringLiteral("EditData"));
    QAction* update = m_startMenu->addAction(QStringLiteral("Kansokuten.datを今日のリストで更新"));
    update->setObjectName(QStringLiteral("UpdateData"));
    Button1->setMenu(m_startMenu);
    // A new table places the stations with the boxes as they show.
    connect(create, &QAction::triggered, this, [this] {
        // If a box does not hold, CalibrationBoxesHold has already told the operator and no table
        // is made. The argument true includes OFF_Y in the check.
        if (CalibrationBoxesHold(true))
            m_model.CreateDat();
    });
    // The two ways of opening an existing table run without the check of the calibration boxes.
    connect(temp, &QAction::triggered, this, [this] { m_model.EditTempData(); });
    connect(data, &QAction::triggered, this, [this] { m_model.EditData(); });
    // The update places today's new stations with the boxes too.
    connect(update, &QAction::triggered, this, [this] {
        if (CalibrationBoxesHold(true))
            m_model.UpdateDat();
    });

    Button9 = MakeButton(bar, "Button9", QStringLiteral("地域コード"), {130, 10, 75, 25});
    Button13 = MakeButton(bar, "Button13", QStringLiteral("中止"), {210, 10, 75, 25});
    Button12 = MakeButton(bar, "Button12", QStringLiteral("Trace100"), {313, 10, 75, 25});
    Button11 = MakeButton(bar, "Button11", QStringLiteral("Check"), {398, 10, 75, 25});
    Button11->setToolTip(QStringLiteral("重複のチェック"));
    Button3 = MakeButton(bar, "Button3", QStringLiteral("一時保存"), {526, 10, 75, 25});
    Button2 = MakeButton(bar, "Button2", QStringLiteral("データ保存"), {611, 10, 75, 25});

    // Empty until SetStatusText fills it.
    Label8 = MakeLabel(bar, "Label8", QString(), {130, 34});
    SetTextColor(MakeLabel(bar, "Label3", QStringLiteral("■Kik-net On"), {7, 50}),
                 QColor(255, 0, 0));
    SetTextColor(MakeLabel(bar, "Label4", QStringLiteral("■Kik-net Off"), {94, 50}),
                 QColor(255, 128, 128));
    SetTextColor(MakeLabel(bar, "Label5", QStringLiteral("■K-net On"), {182, 50}),
                 QColor(128, 0, 255));
    SetTextColor(MakeLabel(bar, "Label7", QStringLiteral("■K-net Off"), {270, 50}),
                 QColor(128, 128, 0));
    BuildExtras(bar);
    BuildReviewControls(bar);
}

void TVarneloForm::BuildMapPanel() {
    auto* panel = new QFrame(m_content);
    m_mapPanel = panel;
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setGeometry(0, TopBarHeight, 356, 404);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);

    // The map is the first child of the panel, so the pad and the zoom button made after it lie on
    // top of it. Making it later would cover them.
    PaintBox1 = new TMapWidget(panel);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->move(2, 2);
    // The widget gets addresses, not copies: a new bitmap content or a view changed by the editor
    // shows at the next repaint. The function tells whether the bitmap may be painted at that
    // moment.
    PaintBox1->SetSource(
        &m_model.Images().DisplayBitmap, [this] { return m_model.Repaint_OK(); }, &m_editor.View);
    PaintBox1->SetMarker(&m_model.MarkerAt());
    connect(PaintBox1, &TMapWidget::MouseDown, this,
            [this](Qt::MouseButton, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int x,
                   int y) { m_editor.PaintBox1MouseDown(buttons, mods, x, y); });
    connect(PaintBox1, &TMapWidget::MouseMove, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
                m_editor.PaintBox1MouseMove(buttons, x, y);
            });
    connect(PaintBox1, &TMapWidget::MouseUp, this,
            [this](Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
                m_editor.PaintBox1MouseUp();
            });
    connect(PaintBox1, &TMapWidget::MouseLeave, this, [this] { m_editor.PaintBox1MouseLeave(); });
    m_editor.ZoomChanged = [this] { ShowZoomCaption(); };

    Label6 = MakeLabel(panel, "Label6", QStringLiteral("点編集"), {62, 13});
    // The pad is a cross of 24-pixel squares around Button8 at (32, 32): up is at y 32 - 24 = 8,
    // down at 32 + 24 = 56, and left and right likewise in x.
    BtnDotEditUp = MakeButton(panel, "BtnDotEditUp", QStringLiteral("↑"), {32, 8, 24, 24});
    BtnDotEditLeft = MakeButton(panel, "BtnDotEditLeft", QStringLiteral("←"), {8, 32, 24, 24});
    Button8 = MakeButton(panel, "Button8", QStringLiteral("終"), {32, 32, 24, 24});
    BtnDotEditRight = MakeButton(panel, "BtnDotEditRight", QStringLiteral("→"), {56, 32, 24, 24});
    BtnDotEditDown = MakeButton(panel, "BtnDotEditDown", QStringLiteral("↓"), {32, 56, 24, 24});
    // The pad starts hidden; ShowDotEditPad turns these same six widgets on and off. The casts
    // give the list one common element type.
    for (QWidget* w :
         {static_cast<QWidget*>(Label6), static_cast<QWidget*>(BtnDotEditUp),
          static_cast<QWidget*>(BtnDotEditLeft), static_cast<QWidget*>(Button8),
          static_cast<QWidget*>(BtnDotEditRight), static_cast<QWidget*>(BtnDotEditDown)})
        w->hide();
    connect(BtnDotEditUp, &QPushButton::clicked, this, [this] { m_editor.BtnDotEditUpClick(); });
    connect(BtnDotEditDown, &QPushButton::clicked, this,
            [this] { m_editor.BtnDotEditDownClick(); });
    connect(BtnDotEditLeft, &QPushButton::clicked, this,
            [this] { m_editor.BtnDotEditLeftClick(); });
    connect(BtnDotEditRight, &QPushButton::clicked, this,
            [this] { m_editor.BtnDotEditRightClick(); });
    connect(Button8, &QPushButton::clicked, this, [this] { m_editor.Button8Click(); });

    Button5 = MakeButton(panel, "Button5", QStringLiteral("拡大"), {292, 368, 51, 25});
    connect(Button5, &QPushButton::clicked, this, &TVarneloForm::Button5Click);
}

// The six boxes come from one table that pairs each with a text field of TCalibrationTexts through
// a member pointer. The row order matters: the validator and m_calibrationEdits go by the index.
void TVarneloForm::BuildCalibrationGroup() {
    // "座標変換": six labelled boxes with their captions to the left.
    auto* calib = new QGroupBox(QStringLiteral("座標変換"), m_content);
    m_rightGroups[0] = calib;
    calib->setObjectName(QStringLiteral("GroupBox1"));
    calib->setGeometry(366, TopBarHeight, 325, 73);
    struct TBox {
        const char* name;
        const char* caption;
        QPoint at;
        QString TCalibrationTexts::*text;
        int width;
    };
    // Wide enough for a fitted value with its four decimals ("128.6004").
    const TBox boxes[6] = {
        {"EditX0", "X0:", {32, 16}, &TCalibrationTexts::X0, 64},
        {"EditY0", "Y0:", {32, 43}, &TCalibrationTexts::Y0, 64},
        {"EditX1", "X1:", {122, 16}, &TCalibrationTexts::X1, 64},
        {"EditY1", "Y1:", {122, 43}, &TCalibrationTexts::Y1, 64},
        {"EditOffX", "OFF_X:", {228, 16}, &TCalibrationTexts::OffX, 32},
        {"EditOffY", "OFF_Y:", {228, 43}, &TCalibrationTexts::OffY, 32},
    };
    for (int i = 0; i < 6; ++i) {
        const TBox& b = boxes[i];
        // The box starts with the table's text. As textChanged is connected further down, this
        // first value is not written back.
        auto* edit = new QLineEdit(m_model.Table().CalibrationTexts().*b.text, calib);
        edit->setObjectName(QLatin1String(b.name));
        edit->setGeometry(b.at.x(), b.at.y(), b.width, 21);
        auto* label = new QLabel(QString::fromUtf8(b.caption), calib);
        label->adjustSize();
        // The caption ends 3 pixels left of its box and is centred on the box's 21 pixels. For the
        // box at (32, 16), a caption of 15 by 13 pixels goes to (14, 20). The label must be
        // adjusted first, as its size is used here.
        label->move(b.at.x() - 3 - label->width(), b.at.y() + (21 - label->height()) / 2);
        label->setBuddy(edit);
        // Copied because b refers to the local array, which is gone when the connected lambda
        // runs.
        const auto field = b.text;
        // textChanged also fires when code sets the text, so the model's copy follows typing and
        // programmed changes alike.
        connect(edit, &QLineEdit::textChanged, this,
                [this, field](const QString& t) { m_model.SetCalibrationText(field, t); });
        // Only what can become a number gets in: a stray key cannot turn a value into text.
        const bool whole = i >= 4;
        // X0 to Y1 take up to four digits and eight decimals, so "128.6004" passes; the offsets,
        // index 4 and 5, take whole numbers, so "12.5" does not. An empty box or a lone "-" also
        // matches, so a box can still hold no number.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(whole ? QStringLiteral("-?[0-9]{0,4}")
                                     : QStringLiteral("-?[0-9]{0,4}(\\.[0-9]{0,8})?")),
            edit));
        // Esc gives back the value the box had when it got the focus.
        edit->installEventFilter(this);
        m_calibrationEdits[i] = edit;
    }
    Button6 = MakeButton(calib, "Button6", QStringLiteral("再計算"), {264, 40, 56, 25});
}

void TVarneloForm::BuildRightSide() {
    BuildCalibrationGroup();

    auto* sites = new QGroupBox(QStringLiteral("強震モニタ サイト"), m_content);
    m_rightGroups[1] = sites;
    sites->setObjectName(QStringLiteral("GroupBox2"));
    sites->setGeometry(366, TopBarHeight + 79, 325, 42);
    const char* const siteNames[3] = {"KMSite1", "KMSite2", "KMSite3"};
    const QString siteCaptions[3] = {QStringLiteral("#1"), QStringLiteral("#2"),
                                     QStringLiteral("新強震モニタ")};
    const int siteLeft[3] = {16, 88, 159};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(siteCaptions[i], sites);
        r->setObjectName(QLatin1String(siteNames[i]));
        r->move(siteLeft[i], 16);
        r->adjustSize();
        // A change of site toggles two buttons, one off and one on; acting on the second alone
        // sets the model once. The signal also comes when ShowModelState checks a button.
        connect(r, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                m_model.SetSiteButton(i);
        });
        m_siteButtons[i] = r;
    }
    Button4 = MakeButton(sites, "Button4", QStringLiteral("再取得"), {264, 13, 56, 25});

    auto* draw = new QGroupBox(QStringLiteral("描画"), m_content);
    m_rightGroups[2] = draw;
    draw->setObjectName(QStringLiteral("GroupBox3"));
    draw->setGeometry(366, TopBarHeight + 127, 325, 66);
    MakeLabel(draw, "Label1", QStringLiteral("Kik-net:"), {8, 19});
    MakeLabel(draw, "Label2", QStringLiteral("K-net:"), {8, 43});
    struct TOption {
        const char* name;
        const char* caption;
        QPoint at;
        bool TDrawOptions::*flag;
    };
    // CheckBox1 to CheckBox7, in the two rows of the group.
    const TOption options[7] = {
        {"CheckBox1", "Enabled", {56, 16}, &TDrawOptions::CheckBox1},
        {"CheckBox2", "OnColor", {122, 16}, &TDrawOptions::CheckBox2},
        {"CheckBox3", "灰色背景", {226, 16}, &TDrawOptions::CheckBox3},
        {"CheckBox4", "OnColor", {122, 40}, &TDrawOptions::CheckBox4},
        {"CheckBox5", "Enabled", {56, 40}, &TDrawOptions::CheckBox5},
        {"CheckBox6", "Off", {188, 40}, &TDrawOptions::CheckBox6},
        {"CheckBox7", "Off", {188, 16}, &TDrawOptions::CheckBox7},
    };
    for (int i = 0; i < 7; ++i) {
        const TOption& o = options[i];
        auto* c = new QCheckBox(QString::fromUtf8(o.caption), draw);
        c->setObjectName(QLatin1String(o.name));
        c->move(o.at);
        c->adjustSize();
        // Set before the signal is connected, so showing the model's flag does not count as a
        // change.
        c->setChecked(m_model.DrawOptions().*o.flag);
        // Like the box fields above, the member pointer is copied because the options array ends
        // with this method.
        const auto flag = o.flag;
        // No redraw here: a change shows at the next redraw.
        connect(c, &QCheckBox::toggled, this,
                [this, flag](bool on) { m_model.SetDrawOption(flag, on); });
        m_drawBoxes[i] = c;
    }
    Button7 = MakeButton(draw, "Button7", QStringLiteral("再描画"), {264, 33, 56, 25});
    BuildList();
}

void TVarneloForm::BuildList() {
    ListView1 = new QTreeView(m_content);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(366, TopBarHeight + 208, 325, 193);
    ListView1->setModel(m_listModel);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    // Lets the view take one row's height for all instead of measuring every row, which matters in
    // a long list.
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setIconSize(QSize(22, 12));
    ListView1->header()->setStretchLastSection(false);
    // The last column is 20 pixels wide, which a style's larger minimum could refuse.
    ListView1->header()->setMinimumSectionSize(8);
    ListView1->header()->setSectionsMovable(false);
    // The widths add up to 310 of the list's 325 pixels and leave the rest for the frame and
    // scroll bar.
    const int widths[6] = {110, 60, 56, 32, 32, 20};
    for (int c = 0; c < 6; ++c)
        ListView1->setColumnWidth(c, widths[c]);
    // The selected row stays highlighted while the map has the focus.
    QPalette pal = ListView1->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    ListView1->setPalette(pal);
    connect(ListView1, &QAbstractItemView::doubleClicked, this,
            [this] { m_editor.ListView1DblClick(); });
}

void TVarneloForm::ShowModelState() {
    // A site outside 0 to 2 shows as the third button. Checking it fires toggled, which stores the
    // choice in the model: a value of -1 becomes 2.
    m_siteButtons[m_model.SiteButton() >= 0 && m_model.SiteButton() < 3 ? m_model.SiteButton() : 2]
        ->setChecked(true);
}

// The result is null for a button not built yet, because the pointers start as null, so callers
// have to test it.
QAbstractButton* TVarneloForm::ButtonOf(TFormButton button) const {
    switch (button) {
    case TFormButton::Start:
        return Button1;
    case TFormButton::AreaCode:
        return Button9;
    case TFormButton::Stop:
        return Button13;
    case TFormButton::Trace100:
        return Button12;
    case TFormButton::Check:
        return Button11;
    case TFormButton::SaveTemp:
        return Button3;
    case TFormButton::SaveData:
        return Button2;
    case TFormButton::AutoFit:
        return BtnAutoFit;
    }
    return nullptr;
}

// exec blocks until the box is closed, but events are still handled meanwhile, so timers and
// repaints go on under the caller.
void TVarneloForm::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, this);
    KeepTitleWhole(box);
    box.exec();
}

// Half as much again as the measured title, plus 160 pixels for the frame's buttons: a title of
// 100 gives 100 * 3 / 2 + 160 = 310. Multiplying first keeps the integer division from losing more
// than half a pixel.
int TVarneloForm::MessageMinimumWidth(int titleWidth) {
    return titleWidth * 3 / 2 + 160;
}

bool TVarneloForm::AskYesNo(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, this);
    // Enter must not throw work away: the safe answer is the default.
    box.setDefaultButton(QMessageBox::No);
    KeepTitleWhole(box);
    // Esc or closing the box counts as No, since No is the one rejecting button.
    return box.exec() == QMessageBox::Yes;
}

void TVarneloForm::SetButtonEnabled(TFormButton button, bool enabled) {
    // The review queue needs a table, as the fit does.
    if (button == TFormButton::AutoFit && BtnNext) {
        // Both review buttons follow the AutoFit state. The test on BtnNext skips them while they
        // are not built.
        BtnNext->setEnabled(enabled);
        BtnPrev->setEnabled(enabled);
    }
    if (QAbstractButton* b = ButtonOf(button)) {
        b->setEnabled(enabled);
        // repaint draws at once, so the new state shows even if the caller goes on working without
        // returning to the event loop.
        if (b->isVisible())
            b->repaint();
    }
}

// The rows have to be in the model before the columns are fitted to them.
void TVarneloForm::SetListRowCount(int count) {
    m_listModel->SetRowCount(count);
    FitListColumns();
}

void TVarneloForm::SetStatusText(const QString& text) {
    Label8->setText(text);
    Label8->adjustSize();
}

// Gives -1 when nothing is selected. Single selection means that the first row is the whole
// answer.
int TVarneloForm::SelectedRow() {
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TVarneloForm::RepaintMap() {
    // Painted at once, not queued, so the map keeps up with a drag or a long step of the model.
    PaintBox1->repaint();
    UpdateDotEditPad();
    // A drag only moves the view; the queue changes with edits.
    if (!m_editor.View.Moving)
        ShowReviewCount();
    KeepEditedDotInSight();
}

// Lets clicks, keys and a close request in while the model is busy, so form handlers can run in
// the middle of a model call. closeEvent relies on this case being told apart by AreaCodeRunning.
void TVarneloForm::ProcessEvents() {
    QCoreApplication::processEvents();
}

// The picker, the duplicate dialog and the list drop their rows together, so none of them goes on
// showing a spot that is about to be freed. The two dialogs are tested because CreateDialogs may
// not have run.
void TVarneloForm::SpotListEmptied() {
    if (m_selectSpotForm)
        m_selectSpotForm->ClearRows();
    if (ClearDuplicateLists)
        ClearDuplicateLists();
    m_listModel->SetRowCount(0);
}

void TVarneloForm::RefreshList() {
    // An undone update takes its report along.
    if (m_updateReportForm && !m_model.UpdateReport())
        m_updateReportForm->hide();
    m_listModel->RefreshRows();
    // An item view paints on its viewport, so repainting the view itself would not redraw the
    // rows.
    ListView1->viewport()->repaint();
}

void TVarneloForm::SelectRow(int row) {
    QItemSelectionModel* sel = ListView1->selectionModel();
    // A row outside the list clears the selection: with 10 rows, 9 selects the last one, while -1
    // and 10 select nothing.
    if (row < 0 || row >= m_listModel->rowCount()) {
        sel->clearSelection();
        return;
    }
    const QModelIndex index = m_listModel->index(row, 0);
    // Sets the current row along with the selection, so the arrow keys go on from this row.
    sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListView1->scrollTo(index, QAbstractItemView::EnsureVisible);
    KeepSelectedRowInSight();
}

void TVarneloForm::ShowDotEditPad(bool shown) {
    for (QWidget* w : {static_cast<QWidget*>(Button8), static_cast<QWidget*>(BtnDotEditUp),
                       static_cast<QWidget*>(BtnDotEditDown), static_cast<QWidget*>(BtnDotEditLeft),
                       static_cast<QWidget*>(BtnDotEditRight), static_cast<QWidget*>(Label6)})
        w->setVisible(shown);
    // Runs after the visibility change so that the arrows show their limits for the dot now being
    // edited.
    UpdateDotEditPad();
    // These keys are live just while the pad shows; otherwise they would take Space and Enter from
    // the focused control.
    for (QAction* a : m_editKeys)
        a->setEnabled(shown);
    // The keys of the pad go to the window, not to an edit box that had the focus.
    if (shown && QApplication::focusWidget() &&
        qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        PaintBox1->setFocus();
    // Afterwards the keyboard goes on in the list, on the station just edited.
    if (!shown)
        ListView1->setFocus();
}

void TVarneloForm::Button5Click() {
    // The view stays as it is under a dot being edited; the key Z ends the editing first.
    if (!m_editor.Button5Click() && m_model.DotEditing())
        SetStatusLine(QStringLiteral("点編集の最中は拡大と標準を切り替えません (Z: 点編集を終えて"
                                     "切り替え, Esc: 点編集を終える)"));
}

// The caption names what the next press does, not the present state: a large view offers "標準".
void TVarneloForm::ShowZoomCaption() {
    Button5->setText(m_editor.View.Large ? QStringLiteral("標準") : QStringLiteral("拡大"));
}

void TVarneloForm::Button9Click() {
    if (!AreaCodeBatch)
        return;
    // The call returns when the batch has ended. Events handled during it can reach closeEvent,
    // which sets the flag tested next.
    AreaCodeBatch();
    // Closed during the run: now that it has ended and kept what it learnt, close as usual.
    if (m_closeAfterRun) {
        // Cleared before closing, so that if the close is then declined, a later run does not shut
        // the window by itself.
        m_closeAfterRun = false;
        // Posted so that this click handler finishes before the window closes. The new closeEvent
        // finds no run and goes on to CanClose.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TVarneloForm::Button11Click() {
    // An exception must not escape from a slot into Qt's event loop, so it ends here as a message.
    try {
        m_model.CheckDuplicates([this] {
            QDialog* dialog = DuplicateDialog ? DuplicateDialog() : nullptr;
            if (dialog) {
                // Opened from here, the dialog shows the check at once.
                if (dialog == m_duplicateSpotsForm)
                    m_duplicateSpotsForm->Button1Click();
                // Modal: the lines after it wait until the dialog closes. Spots may have been
                // switched on or off in it, so the map and the list are brought up to date before
                // the result is shown.
                dialog->exec();
                m_model.RedrawMap(true);
                RefreshList();
                ShowDuplicateResult();
            }
        });
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Button11Click: ") + ErrorText(e));
    }
}

void TVarneloForm::closeEvent(QCloseEvent* event) {
    // An area-code run is stopped first; the window closes once the run has ended.
    if (m_model.AreaCodeRunning()) {
        event->ignore();
        m_closeAfterRun = true;
        // This just asks the run to stop. The window stays open until AreaCodeBatch returns to
        // Button9Click, which closes it again.
        m_model.RequestStop();
        return;
    }
    // The model has the last word; if it declines, the event is ignored and the window stays open.
    if (m_model.CanClose())
        event->accept();
    else
        event->ignore();
}
