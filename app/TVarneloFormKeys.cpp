// What the window adds for work by eye and by keyboard: a client area that grows with the
// window (and scrolls when the screen is too small for it), the status line under the map,
// the review queue's buttons and count, a shortcut for every button, the keys of dot editing,
// and a dot-edit pad that lets the dots beneath it show through.

#include "app/TVarneloForm.h"

#include "core/Calibration.h"
#include "render/DuplicateGroups.h"
#include "render/ReviewQueue.h"
#include "widgets/TMapWidget.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace {
// The layout's fixed parts: the top bar, the map panel's border, the status line.
constexpr int TopBar = 65;
constexpr int StatusHeight = 20;
constexpr int PartsHeight = 469;
// Right of the map: the groups and the list, at least 325 wide, with their margins.
constexpr int RightSide = 10 + 325 + 9;

QString WithKeys(const QString& tip, const QList<QKeySequence>& keys) {
    QStringList names;
    for (const QKeySequence& k : keys)
        names << k.toString(QKeySequence::NativeText);
    return tip + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// Half transparent until the mouse or the focus is on it.
class TSeeThrough : public QObject {
public:
    explicit TSeeThrough(QWidget* w) : QObject(w), m_effect(new QGraphicsOpacityEffect(w)) {
        m_effect->setOpacity(Faint);
        w->setGraphicsEffect(m_effect);
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = static_cast<QWidget*>(watched);
        switch (e->type()) {
        case QEvent::Enter:
        case QEvent::FocusIn:
            m_effect->setOpacity(1.0);
            break;
        case QEvent::Leave:
        case QEvent::FocusOut:
            m_effect->setOpacity(w->underMouse() || w->hasFocus() ? 1.0 : Faint);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr double Faint = 0.55;
    QGraphicsOpacityEffect* m_effect;
};
} // namespace

QRect TVarneloForm::PlaceOnScreen(QSize wanted, const QRect& available, QSize frame) {
    const QSize room = (available.size() - frame).expandedTo(QSize(1, 1));
    const QSize size = wanted.boundedTo(room);
    const QSize outer = size + frame;
    const QPoint at(available.x() + std::max(0, (available.width() - outer.width()) / 2),
                    available.y() + std::max(0, (available.height() - outer.height()) / 2));
    return QRect(at, size);
}

void TVarneloForm::BuildContent() {
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("Content"));
    // Below the size of the layout the window scrolls rather than hiding controls.
    m_content->setMinimumSize(DefaultWidth, PartsHeight);
    m_content->installEventFilter(this);
    m_scroll->setWidget(m_content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scroll, 1);
    setMinimumSize(200, 150);
    resize(DefaultWidth, DefaultHeight);
}

void TVarneloForm::BuildStatusLine() {
    // Outside the scrolled area: always in sight at the foot of the window.
    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StatusLine->setFixedHeight(StatusHeight);
    StatusLine->setMinimumWidth(0);
    StatusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    StatusLine->installEventFilter(this);
    layout()->addWidget(StatusLine);
}

void TVarneloForm::SetStatusLine(const QString& text) {
    m_statusText = text;
    StatusLine->setToolTip(text);
    ElideStatusLine();
    if (StatusLine->isVisible())
        StatusLine->repaint();
}

void TVarneloForm::ElideStatusLine() {
    // A line longer than the window ends in "…"; the tooltip has it whole.
    const QMargins m = StatusLine->contentsMargins();
    const int room = StatusLine->width() - m.left() - m.right() - 2 * StatusLine->margin() - 4;
    QString shown = m_statusText;
    shown.replace(u'\n', u' ');
    StatusLine->setText(StatusLine->fontMetrics().elidedText(shown, Qt::ElideRight, room));
}

void TVarneloForm::BuildReviewControls(QWidget* bar) {
    // In the free part of the top bar's second row, left of "自動補正".
    LabelReview = new QLabel(bar);
    LabelReview->setObjectName(QStringLiteral("LabelReview"));
    LabelReview->setGeometry(244, 36, 88, 13);
    BtnPrev = new QPushButton(QStringLiteral("前へ"), bar);
    BtnPrev->setObjectName(QStringLiteral("BtnPrev"));
    BtnPrev->setGeometry(334, 38, 30, 22);
    BtnNext = new QPushButton(QStringLiteral("次へ"), bar);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnNext->setGeometry(366, 38, 30, 22);
    for (QPushButton* b : {BtnPrev, BtnNext}) {
        b->setAutoDefault(false);
        b->setEnabled(false);
    }
    connect(BtnPrev, &QPushButton::clicked, this, [this] { m_editor.StepReview(false); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { m_editor.StepReview(true); });
}

void TVarneloForm::ShowReviewCount() {
    if (!LabelReview)
        return;
    if (m_model.Table().IsEmpty()) {
        LabelReview->clear();
        return;
    }
    LabelReview->setText(QStringLiteral("要確認 %1").arg(m_editor.ReviewCount()));
}

void TVarneloForm::KeepEditedDotInSight() {
    const TKDataRec* rec = m_model.EditingRec();
    const TMapViewState& v = m_editor.View;
    if (!m_model.DotEditing() || !rec || !v.Large)
        return;
    const int x = v.ViewX(rec->XPos + rec->OffX) + v.Zoom() / 2;
    const int y = v.ViewY(rec->YPos + rec->OffY + DisplayRowShift(*rec, m_model.FKyoshinSite())) +
                  v.Zoom() / 2;
    const QPoint at = PaintBox1->mapTo(m_content, QPoint(x, y));
    // Towards the selected row first, then the dot: the dot wins, the row comes as near as
    // the window allows, and then the list brings it into its part in sight.
    const QModelIndex index = ListView1->selectionModel()->currentIndex();
    if (index.isValid()) {
        const QRect row = ListView1->visualRect(index);
        const QPoint rowAt = ListView1->viewport()->mapTo(m_content, row.center());
        m_scroll->ensureVisible(rowAt.x(), rowAt.y(), 0, row.height());
    }
    m_scroll->ensureVisible(at.x(), at.y(), 40, 40);
    KeepSelectedRowInSight();
}

void TVarneloForm::KeepSelectedRowInSight() {
    const QModelIndex index = ListView1->selectionModel()->currentIndex();
    if (!index.isValid())
        return;
    QWidget* list = ListView1->viewport();
    // The part of the list that the scrolled client area shows.
    const QRect shown = QRect(list->mapFromGlobal(m_scroll->viewport()->mapToGlobal(QPoint(0, 0))),
                              m_scroll->viewport()->size())
                            .intersected(list->rect());
    const QRect row = ListView1->visualRect(index);
    if (row.isEmpty() || shown.height() < row.height() ||
        (row.top() >= shown.top() && row.bottom() <= shown.bottom()))
        return;
    const int by = row.top() - (shown.top() + (shown.height() - row.height()) / 2);
    QScrollBar* bar = ListView1->verticalScrollBar();
    const bool perItem = ListView1->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
    bar->setValue(bar->value() + (perItem ? by / row.height() : by));
}

void TVarneloForm::ShowDuplicateResult() {
    const size_t n = TDuplicateGroups(m_model.Table().Spots()).Groups().size();
    SetStatusLine(n == 0 ? QStringLiteral("重複チェック: 重複はありません")
                         : QStringLiteral("重複チェック: 重複する画素 %1 か所").arg(n));
}

void TVarneloForm::UpdateDotEditPad() {
    BtnDotEditUp->setEnabled(m_editor.CanMoveDot(0, -1));
    BtnDotEditDown->setEnabled(m_editor.CanMoveDot(0, 1));
    BtnDotEditLeft->setEnabled(m_editor.CanMoveDot(-1, 0));
    BtnDotEditRight->setEnabled(m_editor.CanMoveDot(1, 0));
}

QAction* TVarneloForm::WindowKey(const char* name, const QList<QKeySequence>& keys,
                                 const std::function<void()>& run) {
    auto* a = new QAction(this);
    a->setObjectName(QLatin1String(name));
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, run);
    addAction(a);
    return a;
}

void TVarneloForm::BuildKeys() {
    struct TKeyed {
        const char* name;
        QAbstractButton* button;
        QList<QKeySequence> keys;
        const char* tip;
        std::function<void()> run;
    };
    // A window action, not the button's own shortcut: that one clicks a moment later, as it
    // shows the press, so a quick second key would act first.
    const TKeyed keyed[] = {
        {"ActStart",
         Button1,
         {QKeySequence(Qt::CTRL | Qt::Key_O)},
         "新規, 継続, 再編集, 更新",
         [this] { Button1->showMenu(); }},
        {"ActAreaCode",
         Button9,
         {QKeySequence(Qt::CTRL | Qt::Key_K)},
         "地域コードを調べる",
         [this] { Button9Click(); }},
        {"ActStop",
         Button13,
         {QKeySequence(Qt::CTRL | Qt::Key_Period)},
         "地域コードの調べを止める",
         [this] { m_model.RequestStop(); }},
        {"ActTrace100",
         Button12,
         {QKeySequence(Qt::CTRL | Qt::Key_I)},
         "Trace100.dat を取り込む",
         [this] { m_model.ImportTrace100(); }},
        {"ActCheck",
         Button11,
         {QKeySequence(Qt::CTRL | Qt::Key_D)},
         "重複のチェック",
         [this] { Button11Click(); }},
        {"ActSaveTemp",
         Button3,
         {QKeySequence(Qt::CTRL | Qt::Key_T)},
         "Kansokuten.tmp に保存",
         [this] { m_model.SaveWork(); }},
        {"ActSaveData",
         Button2,
         {QKeySequence(QKeySequence::Save)},
         "Kansokuten.dat に保存",
         [this] { m_model.SaveData(); }},
        {"ActAutoFit",
         BtnAutoFit,
         {QKeySequence(Qt::CTRL | Qt::Key_F)},
         "観測点を画像の点に合わせる",
         [this] { AutoFitClick(); }},
        {"ActMore",
         BtnMore,
         {QKeySequence(Qt::CTRL | Qt::Key_M)},
         "公開観測点表, プログラムフォルダ",
         [this] { BtnMore->showMenu(); }},
        {"ActRecalc",
         Button6,
         {QKeySequence(Qt::CTRL | Qt::Key_R)},
         "座標変換の再計算",
         [this] { RecalcClick(); }},
        {"ActFetch",
         Button4,
         {QKeySequence(Qt::Key_F5)},
         "画像の再取得",
         [this] { m_model.FetchImageAgain(); }},
        {"ActRedraw",
         Button7,
         {QKeySequence(Qt::CTRL | Qt::Key_L)},
         "地図の再描画",
         [this] { m_model.RedrawMap(true); }},
    };
    for (const TKeyed& k : keyed) {
        QAbstractButton* b = k.button;
        connect(b, &QAbstractButton::clicked, this, k.run);
        b->setToolTip(WithKeys(QString::fromUtf8(k.tip), k.keys));
        WindowKey(k.name, k.keys, [this, b, run = k.run] {
            if (b->isEnabled())
                run();
            else
                SayWhyGreyed(b);
        });
    }
    // Undo and redo have their actions (TVarneloFormExtras.cpp); greyed, they say why too.
    const QList<QAbstractButton*> greyable{Button1,  Button9, Button13, Button12,
                                           Button11, Button3, Button2,  BtnAutoFit,
                                           BtnUndo,  BtnRedo, BtnPrev,  BtnNext};
    for (QAbstractButton* b : greyable) {
        b->installEventFilter(this);
        m_keyedButtons << b;
    }
    // Not the button's own shortcut: a new caption ("標準") would replace that with its mnemonic.
    Button5->setToolTip(
        WithKeys(QStringLiteral("拡大と標準の切り替え"), {QKeySequence(Qt::Key_Z)}));
    WindowKey("ActZoom", {QKeySequence(Qt::Key_Z)}, [this] { ZoomKey(); });
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(BtnAutoFit), static_cast<QAbstractButton*>(BtnUndo),
          static_cast<QAbstractButton*>(BtnRedo), static_cast<QAbstractButton*>(BtnMore),
          static_cast<QAbstractButton*>(Button1)})
        b->setFocusPolicy(Qt::StrongFocus);

    BuildEditKeys();
    BuildFocusOrder();
}

void TVarneloForm::BuildFocusOrder() {
    // Enter on a row of the list starts editing that station's dot.
    ListView1->installEventFilter(this);
    // The second row of the top bar from left to right, after the first.
    QWidget* const row[] = {Button2, BtnPrev, BtnNext, BtnAutoFit, BtnUndo, BtnRedo, BtnMore};
    for (size_t i = 0; i + 1 < std::size(row); ++i)
        setTabOrder(row[i], row[i + 1]);

    // The pad and the zoom button lie over the map: let the dots beneath show through.
    for (QWidget* w : {static_cast<QWidget*>(BtnDotEditUp), static_cast<QWidget*>(BtnDotEditDown),
                       static_cast<QWidget*>(BtnDotEditLeft),
                       static_cast<QWidget*>(BtnDotEditRight), static_cast<QWidget*>(Button8),
                       static_cast<QWidget*>(Label6), static_cast<QWidget*>(Button5)})
        new TSeeThrough(w);
    SizeListColumns();
}

void TVarneloForm::BuildEditKeys() {
    // The review queue: F3 and N forward, Shift+F3 and P back.
    const QList<QKeySequence> next{QKeySequence(Qt::Key_F3), QKeySequence(Qt::Key_N)};
    const QList<QKeySequence> prev{QKeySequence(Qt::SHIFT | Qt::Key_F3), QKeySequence(Qt::Key_P)};
    BtnNext->setToolTip(WithKeys(QStringLiteral("次の要確認の観測点"), next));
    BtnPrev->setToolTip(WithKeys(QStringLiteral("前の要確認の観測点"), prev));
    WindowKey("ActNext", next, [this] {
        if (BtnNext->isEnabled())
            m_editor.StepReview(true);
        else
            SayWhyGreyed(BtnNext);
    });
    WindowKey("ActPrev", prev, [this] {
        if (BtnPrev->isEnabled())
            m_editor.StepReview(false);
        else
            SayWhyGreyed(BtnPrev);
    });
    // While a dot is edited: the arrows move it (every press, also when a key repeats), Space
    // switches the station, Enter accepts it, Esc ends the editing.
    struct TArrow {
        const char* name;
        Qt::Key key;
        QPushButton* button;
        const char* tip;
    };
    const TArrow arrows[4] = {
        {"ActDotUp", Qt::Key_Up, BtnDotEditUp, "点を上へ"},
        {"ActDotDown", Qt::Key_Down, BtnDotEditDown, "点を下へ"},
        {"ActDotLeft", Qt::Key_Left, BtnDotEditLeft, "点を左へ"},
        {"ActDotRight", Qt::Key_Right, BtnDotEditRight, "点を右へ"},
    };
    for (const TArrow& a : arrows) {
        const QKeySequence key(a.key);
        a.button->setToolTip(WithKeys(QString::fromUtf8(a.tip), {key}));
        QPushButton* button = a.button;
        m_editKeys << WindowKey(a.name, {key}, [button] {
            if (button->isEnabled())
                button->click();
        });
    }
    m_editKeys << WindowKey("ActEndEdit", {QKeySequence(Qt::Key_Escape)},
                            [this] { Button8->click(); });
    m_editKeys << WindowKey("ActSwitch", {QKeySequence(Qt::Key_Space)},
                            [this] { m_editor.SwitchEditing(); });
    m_editKeys << WindowKey("ActAccept",
                            {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                            [this] { m_editor.AcceptEditing(); });
    for (QAction* a : m_editKeys)
        a->setEnabled(false);
    Button8->setToolTip(
        QStringLiteral("点編集を終える (Esc); Enter: 確認して次へ, Space: オン/オフ"));
}

QString TVarneloForm::WhyGreyed(const QAbstractButton* b) const {
    const bool running = m_model.AreaCodeRunning();
    if (b == BtnUndo || b == BtnRedo) {
        if (running)
            return m_model.WhyText(TOutcome::AreaCodeRun);
        return b == BtnUndo ? QStringLiteral("元に戻す操作はありません")
                            : QStringLiteral("やり直す操作はありません");
    }
    if (b == Button13)
        return QStringLiteral("中止するのは地域コードの調べです。今は調べていません");
    if (running)
        return m_model.WhyText(TOutcome::AreaCodeRun);
    if (b == Button1)
        return QStringLiteral("表はもう作るか開いてあります。開始は 1 回の起動に 1 回です");
    if (m_model.Table().IsEmpty())
        return m_model.WhyText(TOutcome::NoTable);
    if (m_model.TableIncomplete())
        return m_model.WhyText(TOutcome::Incomplete);
    if (b == Button12)
        return QStringLiteral("Trace100 は取り込み済みです");
    if (b == Button9)
        return QStringLiteral("地域コードのない観測点はありません");
    return m_model.WhyText(TOutcome::Busy);
}

void TVarneloForm::SayWhyGreyed(const QAbstractButton* b) {
    QString caption = b->text();
    if (b == BtnUndo)
        caption = QStringLiteral("元に戻す");
    else if (b == BtnRedo)
        caption = QStringLiteral("やり直し");
    SetStatusLine(caption + QStringLiteral(": ") + WhyGreyed(b));
}

void TVarneloForm::AutoFitClick() {
    // A dot being edited is ended first, as Esc would: the fit then takes it as it now is.
    if (m_model.DotEditing())
        m_editor.Button8Click();
    if (m_model.AutoFit() != TOutcome::Done)
        return;
    // The boxes show the fitted calibration.
    RefreshCalibration();
    ShowFitLine();
}

void TVarneloForm::ShowFitLine() {
    // What is left to look at and how to get there.
    int by[ReviewReasonCount] = {};
    const std::vector<TReviewItem> queue = m_model.ReviewItems();
    for (const TReviewItem& i : queue)
        ++by[int(i.Reason)];
    // The marks' kinds are named only when there are any, so the usual line stays short.
    QString marked;
    for (const auto& [why, word] :
         {std::pair{TReviewReason::Centred, QStringLiteral("中心へ")},
          std::pair{TReviewReason::NewStation, QStringLiteral("新しい観測点")},
          std::pair{TReviewReason::Resurveyed, QStringLiteral("座標の変更")}})
        if (by[int(why)] != 0)
            marked += QStringLiteral(", %1 %2").arg(word).arg(by[int(why)]);
    SetStatusLine(QStringLiteral("自動補正が終わりました: 要確認 %1 点 (不確か %2%6, 移動 %3, "
                                 "重複 %4, 点なし %5; F3 で次へ)")
                      .arg(queue.size())
                      .arg(by[int(TReviewReason::Doubt)])
                      .arg(by[int(TReviewReason::Moved)])
                      .arg(by[int(TReviewReason::Duplicate)])
                      .arg(by[int(TReviewReason::NoDot)])
                      .arg(marked));
}

void TVarneloForm::RecalcClick() {
    if (CalibrationBoxesHold(false))
        m_model.RecalcBoxes();
}

void TVarneloForm::ZoomKey() {
    // The view does not change under a dot being edited: the key ends the editing first.
    if (m_model.DotEditing())
        m_editor.Button8Click();
    m_editor.Button5Click();
}

void TVarneloForm::SizeListColumns() {
    // Columns sized to their content; the name takes what is left, so that the last column
    // never lies under the scroll bar.
    QHeaderView* header = ListView1->header();
    const QFontMetrics fm(ListView1->font());
    const int pad = 12;
    const QString widest[6] = {QString(),
                               QStringLiteral("000.0000"),
                               QStringLiteral("00.0000"),
                               QStringLiteral("-000"),
                               QStringLiteral("-000"),
                               QStringLiteral("✓")};
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    // A scroll bar that comes or goes changes the room for the names.
    ListView1->viewport()->installEventFilter(this);
    for (int c = 1; c < 6; ++c) {
        const int text = fm.horizontalAdvance(widest[c]);
        const int caption =
            fm.horizontalAdvance(ListView1->model()->headerData(c, Qt::Horizontal).toString());
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, std::max(text, caption) + pad);
    }
}

bool TVarneloForm::eventFilter(QObject* watched, QEvent* event) {
    if (auto* box = qobject_cast<QLineEdit*>(watched); box && CalibrationBoxEvent(box, event))
        return true;
    if (event->type() == QEvent::MouseButtonPress) {
        // A greyed button gets no click: it says why it is greyed.
        const auto* b = qobject_cast<QAbstractButton*>(watched);
        if (b && !b->isEnabled() && m_keyedButtons.contains(b)) {
            SayWhyGreyed(b);
            return true;
        }
    }
    if (watched == StatusLine && event->type() == QEvent::Resize) {
        ElideStatusLine();
    } else if (watched == m_content && event->type() == QEvent::Resize) {
        Relayout();
    } else if (ListView1 && watched == ListView1->viewport() && event->type() == QEvent::Resize) {
        FitListColumns();
    } else if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !m_model.DotEditing()) {
            m_editor.EditSelectedRow();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TVarneloForm::Relayout() {
    if (!m_content || !m_mapPanel)
        return;
    const int ey = std::max(0, m_content->height() - PartsHeight);
    // The map at the largest whole factor that leaves the right side its width; the list takes
    // the rest of the width, both take the extra height.
    const int scale = TMapViewState::FittingScale(m_content->width() - RightSide - 4,
                                                  m_content->height() - TopBar - 4);
    const int mapWidth = MapWidth * scale;
    m_mapPanel->setGeometry(0, TopBar, mapWidth + 4, 404 + ey);
    PaintBox1->setGeometry(2, 2, mapWidth, 400 + ey);
    // The zoomed view keeps its middle where it was, as far as the map allows.
    TMapViewState& view = m_editor.View;
    const int cx = view.DispX + view.SourceWidth() / 2;
    const int cy = view.DispY + view.SourceHeight() / 2;
    const bool resized = view.ViewWidth != PaintBox1->width() ||
                         view.ViewHeight != PaintBox1->height() || view.Scale != scale;
    view.Scale = scale;
    view.ViewWidth = PaintBox1->width();
    view.ViewHeight = PaintBox1->height();
    if (resized)
        view.CentreOn(cx, cy);
    else
        view.KeepInside();
    Button5->move(mapWidth - 60, 368 + ey);
    const int right = mapWidth + 14;
    const int tops[3] = {0, 79, 127};
    for (int i = 0; i < 3; ++i)
        m_rightGroups[i]->move(right, TopBar + tops[i]);
    ListView1->setGeometry(right, TopBar + 208, m_content->width() - right - 9, 193 + ey);
    FitListColumns();
    PaintBox1->update();
    // The selected row (and the dot being edited) stay in sight when the size changes; once
    // the list has taken its new size.
    QTimer::singleShot(0, this, [this] {
        const QModelIndex index = ListView1->selectionModel()->currentIndex();
        if (!index.isValid())
            return;
        ListView1->scrollTo(index, QAbstractItemView::EnsureVisible);
        if (m_model.DotEditing())
            KeepEditedDotInSight();
        else
            KeepSelectedRowInSight();
    });
}

void TVarneloForm::FitListColumns() {
    if (!ListView1 || !ListView1->model())
        return;
    // The name column as wide as the longest name, so the numbers stay beside the names; in a
    // narrow list it gives way, so that "c" never lies under the scroll bar.
    QHeaderView* header = ListView1->header();
    int others = 0;
    for (int c = 1; c < header->count(); ++c)
        others += header->sectionSize(c);
    const QFontMetrics fm(ListView1->font());
    int names = fm.horizontalAdvance(ListView1->model()->headerData(0, Qt::Horizontal).toString());
    for (auto* s : m_model.Table())
        names = std::max(names, fm.horizontalAdvance(s->Prefecture + s->Name));
    // The icon and the cell's margins.
    names += ListView1->iconSize().width() + 16;
    const int room = ListView1->viewport()->width() - others;
    header->resizeSection(0, std::max(std::min(std::max(names, 110), room), 20));
}

void TVarneloForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    const QScreen* s = screen();
    if (!s)
        return;
    // The frame is known only once the window is mapped; until then allow for a title bar.
    QSize frame = frameGeometry().size() - size();
    if (frame.isEmpty() && QGuiApplication::platformName() != QLatin1String("offscreen"))
        frame = QSize(8, 36);
    const QRect r = PlaceOnScreen(size(), s->availableGeometry(), frame);
    resize(r.size());
    move(r.topLeft());
    // The frame's real size comes later from the window manager (larger when scaled), with
    // no event of its own: look again a few times until it has come.
    m_framing = true;
    for (const int ms : {50, 200, 600, 1500})
        QTimer::singleShot(ms, this, &TVarneloForm::KeepFrameOnScreen);
    QTimer::singleShot(2000, this, [this] { m_framing = false; });
}

void TVarneloForm::KeepFrameOnScreen() {
    const QScreen* s = screen();
    if (!m_framing || !s || frameGeometry().size() == size())
        return;
    const QPoint at = FrameInside(frameGeometry(), s->availableGeometry());
    if (at != frameGeometry().topLeft())
        move(at);
}

QPoint TVarneloForm::FrameInside(const QRect& frame, const QRect& available) {
    QPoint at = frame.topLeft();
    if (frame.right() > available.right())
        at.rx() -= frame.right() - available.right();
    if (frame.bottom() > available.bottom())
        at.ry() -= frame.bottom() - available.bottom();
    // The title bar and the left edge win over the rest.
    at.rx() = std::max(at.x(), available.left());
    at.ry() = std::max(at.y(), available.top());
    return at;
}

void TVarneloForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    KeepFrameOnScreen();
}
