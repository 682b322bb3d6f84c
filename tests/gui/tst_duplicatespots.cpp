#include "DemoData.h"
#include "ModelFixture.h"
#include "Recorder.h"
#include "Spots.h"
#include "TestDir.h"
#include "core/Errors.h"
#include "model/TVarneloModel.h"
#include "render/DuplicateGroups.h"
#include "render/SpotIcons.h"
#include "widgets/TDuplicateSpotsForm.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {
struct TSpot {
    const char* name;
    const char* prefecture;
    TKMType kind;
    int x, y, offX, offY;
    bool enabled;
};

void AddSpots(TKDataList& list, std::initializer_list<TSpot> spots) {
    for (const TSpot& s : spots) {
        AddSpot(list, {.Active = true,
                       .Enabled = s.enabled,
                       .KMType = s.kind,
                       .Name = QString::fromUtf8(s.name),
                       .Prefecture = QString::fromUtf8(s.prefecture),
                       .XPos = s.x,
                       .YPos = s.y,
                       .OffX = s.offX,
                       .OffY = s.offY});
    }
}

// Three switched-on spots share pixel (100, 200), the second reaching it by its offsets; two
// spots elsewhere share nothing with a switched-on spot.
void AddTrio(TKDataList& list) {
    AddSpots(list, {
                       {"一", "宮城県", kmtK_net, 100, 200, 0, 0, true},
                       {"外", "岩手県", kmtK_net, 50, 60, 0, 0, true},
                       {"二", "福島県", kmtKik_net, 101, 202, -1, -2, true},
                       {"消", "山形県", kmtK_net, 50, 60, 0, 0, false},
                       {"三", "秋田県", kmtKik_net, 100, 200, 0, 0, true},
                   });
}

QString Row(QTreeWidgetItem* item) {
    QStringList texts;
    for (int c = 0; c < item->columnCount(); ++c)
        texts << item->text(c);
    return texts.join('|');
}

QImage IconImage(QTreeWidgetItem* item, QIcon::Mode mode = QIcon::Normal) {
    const QImage image = item->icon(0).pixmap(QSize(22, 12), mode).toImage();
    return image.convertToFormat(SpotIconImage(0).format());
}

// Runs `action` and returns the text of the message box it opens, closing the box.
QString MessageOf(const std::function<void()>& action) {
    QString text;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    poll.start(10);
    action();
    return text;
}

// The dialog over a spot list, shown, with its controls found by name.
struct TDialog {
    TKDataList own;
    // The test's list; the model's table is read through `form` only.
    TKDataList& list;
    TDuplicateSpotsForm form;
    QPushButton* button1;
    QProgressBar* progress;
    QTreeWidget* groups;
    QTreeWidget* details;
    QMenu* menu;
    QAction* off1;
    QAction* on1;
    int switched = 0;

    // Over a list of its own, filled by `fill`.
    explicit TDialog(const std::function<void(TKDataList&)>& fill) : TDialog(own) { fill(own); }
    // Over a list of the test: a switch changes its spot's Enabled flag.
    explicit TDialog(TKDataList& l) : list(l), form(l) {
        form.SwitchSpot = [](const TKDataRec& spot, bool enabled) {
            const bool changed = spot.Enabled != enabled;
            // The test owns the list the dialog reads.
            const_cast<TKDataRec&>(spot).Enabled = enabled;
            return changed;
        };
        Show();
    }
    // Over the model's table: a switch is one of the model's undo steps.
    TDialog(TVarneloModel& model) : list(own), form(model.Table().Spots()) {
        form.SwitchSpot = [&model](const TKDataRec& spot, bool enabled) {
            return model.SetSpotEnabled(&spot, enabled);
        };
        Show();
    }
    void Show() {
        button1 = form.findChild<QPushButton*>("Button1");
        progress = form.findChild<QProgressBar*>("ProgressBar1");
        groups = form.findChild<QTreeWidget*>("ListView1");
        details = form.findChild<QTreeWidget*>("ListView2");
        menu = form.findChild<QMenu*>("PopupMenu1");
        off1 = form.findChild<QAction*>("Off1");
        on1 = form.findChild<QAction*>("On1");
        form.OnSpotSwitched = [this] { ++switched; };
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    void Check() { QTest::mouseClick(button1, Qt::LeftButton); }
    // Checks, then selects a group row and, unless -1, one of its detail rows.
    void CheckAndSelect(int group, int detail = -1) {
        Check();
        Click(groups, group);
        if (detail >= 0)
            Click(details, detail);
    }
    void Click(QTreeWidget* view, int row, Qt::MouseButton button = Qt::LeftButton) {
        const QRect r = view->visualItemRect(view->topLevelItem(row));
        QTest::mouseClick(view->viewport(), button, {}, r.center());
    }
    // A right click on a detail row, as the operator opens the popup menu.
    void RightClick(int row) {
        Click(details, row, Qt::RightButton);
        const QPoint at = details->visualItemRect(details->topLevelItem(row)).center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, details->viewport()->mapToGlobal(at));
        QApplication::sendEvent(details->viewport(), &e);
        QTRY_VERIFY(menu->isVisible());
    }
    void CloseMenu() {
        menu->hide();
        QTRY_VERIFY(!menu->isVisible());
    }
};
} // namespace

class TstDuplicateSpots : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void centredOnTheWindow();
    void threeSpotsGiveOneRow();
    void selectingListsTheGroup();
    void aClickSelectsTheWholeRow();
    void popupOffersThePossibleChange();
    void offSwitchesAtOnce();
    void switchingMarksTheTableChanged();
    void recheckAfterSwitching();
    void emptyList();
    void listsSurviveReopening();
    void clearListsLeavesNoRows();
    void staleRowsNeverReadFreedSpots();
    void switchFailureShowsPrefix_data();
    void switchFailureShowsPrefix();
    void demoTable();
};

void TstDuplicateSpots::layout() {
    TDialog d([](TKDataList&) {});
    QCOMPARE(d.form.windowTitle(), QString("重複観測点のチェック"));
    QCOMPARE(d.form.size(), QSize(328, 321));
    QCOMPARE(d.button1->text(), QString("チェック"));
    QVERIFY(d.progress->isHidden());
    QCOMPARE(d.form.findChild<QLabel*>("Label1")->text(), QString("一覧"));
    QCOMPARE(d.form.findChild<QLabel*>("Label2")->text(),
             QString("詳細  (右クリックで 1 観測点だけを ON  に - Kik-net 優先)"));
    // The headers, never cut off (the offsets' in the half-width form of the others).
    auto captions = [](QTreeWidget* v) {
        QStringList h;
        for (int c = 0; c < v->columnCount(); ++c) {
            h << v->headerItem()->text(c);
            if (v->columnWidth(c) < v->fontMetrics().horizontalAdvance(h.last()) + 8)
                h.last() += " (cut off)";
        }
        return h;
    };
    QCOMPARE(captions(d.groups), QStringList({"都道府県", "X", "Y", "重複数"}));
    QCOMPARE(captions(d.details), QStringList({"観測点名", "X", "Y", "Off X", "Off Y"}));
    QCOMPARE(d.menu->actions(), QList<QAction*>({d.off1, d.on1}));
    QCOMPARE(d.off1->text(), QString("Off に変更する"));
    QCOMPARE(d.on1->text(), QString("On に変更する"));
    // The selection stays visible while the other list has the focus.
    QCOMPARE(d.details->palette().color(QPalette::Inactive, QPalette::Highlight),
             d.details->palette().color(QPalette::Active, QPalette::Highlight));
}

void TstDuplicateSpots::centredOnTheWindow() {
    QWidget window;
    window.setGeometry(100, 80, 900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TKDataList list;
    TDuplicateSpotsForm form(list, &window);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.isWindow());
    const QPoint offset = form.geometry().center() - window.geometry().center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QString("%1 %2").arg(offset.x()).arg(offset.y())));
}

void TstDuplicateSpots::threeSpotsGiveOneRow() {
    TDialog d(AddTrio);
    d.Check();
    QCOMPARE(d.groups->topLevelItemCount(), 1);
    QCOMPARE(Row(d.groups->topLevelItem(0)), QString("宮城県|100|200|3"));
    QVERIFY(d.progress->isVisible());
    QCOMPARE(d.progress->maximum(), 5);
    QCOMPARE(d.progress->value(), 4); // the last spot was already listed
    QCOMPARE(d.details->topLevelItemCount(), 0);
}

void TstDuplicateSpots::selectingListsTheGroup() {
    TDialog d(AddTrio);
    d.CheckAndSelect(0);
    QCOMPARE(d.details->topLevelItemCount(), 3);
    // The stored position and the offsets, not the shared pixel.
    QCOMPARE(Row(d.details->topLevelItem(0)), QString("一|100|200|0|0"));
    QCOMPARE(Row(d.details->topLevelItem(1)), QString("二|101|202|-1|-2"));
    QCOMPARE(Row(d.details->topLevelItem(2)), QString("三|100|200|0|0"));
    QCOMPARE(IconImage(d.details->topLevelItem(0)), SpotIconImage(2));
    QCOMPARE(IconImage(d.details->topLevelItem(1)), SpotIconImage(0));
}

// A click on any cell of either list selects its whole row.
void TstDuplicateSpots::aClickSelectsTheWholeRow() {
    TDialog d(AddTrio);
    d.Check();
    for (QTreeWidget* view : {d.groups, d.details}) {
        QTreeWidgetItem* item = view->topLevelItem(view->topLevelItemCount() - 1);
        QVERIFY(item);
        const QRect cell = view->visualRect(view->indexFromItem(item, 2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        const QModelIndexList selected = view->selectionModel()->selectedIndexes();
        QCOMPARE(selected.size(), view->columnCount());
        for (const QModelIndex& i : selected)
            QCOMPARE(view->itemFromIndex(i), item);
    }
}

void TstDuplicateSpots::popupOffersThePossibleChange() {
    TKDataList list;
    AddTrio(list);
    list[2]->Enabled = false;
    list[3]->Enabled = true; // now "外" and "消" share (50, 60)
    TDialog d(list);
    d.Check();
    QCOMPARE(d.groups->topLevelItemCount(), 2);
    d.Click(d.groups, 1);
    QCOMPARE(Row(d.details->topLevelItem(1)), QString("消|50|60|0|0"));
    list[3]->Enabled = false; // switched off since the check
    d.RightClick(0);
    QVERIFY(d.off1->isEnabled());
    QVERIFY(!d.on1->isEnabled());
    d.CloseMenu();
    d.RightClick(1);
    QVERIFY(!d.off1->isEnabled());
    QVERIFY(d.on1->isEnabled());
    d.CloseMenu();
    // Without a selected row the items keep the last opening's state.
    d.details->clearSelection();
    d.form.PopupMenu1Popup();
    QVERIFY(!d.off1->isEnabled());
    QVERIFY(d.on1->isEnabled());
}

void TstDuplicateSpots::offSwitchesAtOnce() {
    TDialog d(AddTrio);
    TKDataList& list = d.list;
    d.CheckAndSelect(0);
    d.RightClick(2);
    d.off1->trigger();
    d.CloseMenu();
    QVERIFY(!list[4]->Enabled);
    QCOMPARE(IconImage(d.details->topLevelItem(2)), SpotIconImage(1));
    // Not tinted by the highlight of the selected row, which would blur on and off.
    QCOMPARE(IconImage(d.details->topLevelItem(2), QIcon::Selected), SpotIconImage(1));
    QCOMPARE(d.switched, 1);
    // The group row's count follows the switch at once; the row keeps its spots.
    QCOMPARE(d.groups->topLevelItem(0)->text(3), QString("2"));
    QCOMPARE(d.details->topLevelItemCount(), 3);

    // Off again changes nothing and reports nothing; On switches it back.
    d.form.Off1Click();
    QCOMPARE(d.switched, 1);
    d.RightClick(2);
    d.on1->trigger();
    d.CloseMenu();
    QVERIFY(list[4]->Enabled);
    QCOMPARE(IconImage(d.details->topLevelItem(2)), SpotIconImage(0));
    QCOMPARE(d.switched, 2);
    d.form.On1Click();
    QCOMPARE(d.switched, 2);
}

// The window's wiring: a switch in the dialog is unsaved work that closing asks about.
void TstDuplicateSpots::switchingMarksTheTableChanged() {
    TModelFixture f;
    TVarneloModel& model = f.model;
    TRecorder& view = f.view;
    TKDataList trio;
    AddTrio(trio);
    for (const TKDataRec* spot : trio)
        AddSpot(model, *spot);
    TDialog d(model);
    d.CheckAndSelect(0, 0);
    d.form.On1Click(); // already on: nothing to save
    QVERIFY(!model.FDirty());
    QVERIFY(model.CanClose());
    d.form.Off1Click();
    QVERIFY(model.FDirty());
    view.Answers = {false};
    QVERIFY(!model.CanClose());
    QCOMPARE(view.Questions, QStringList("リストが変更されています。このまま終了しますか"));
}

void TstDuplicateSpots::recheckAfterSwitching() {
    TKDataList list;
    AddTrio(list);
    list[2]->Enabled = false; // two left on (100, 200)
    TDialog d(list);
    d.Check();
    QCOMPARE(Row(d.groups->topLevelItem(0)), QString("宮城県|100|200|2"));
    d.Click(d.groups, 0);
    d.Click(d.details, 0);
    d.form.Off1Click();
    QCOMPARE(d.groups->topLevelItemCount(), 1);
    QCOMPARE(d.groups->topLevelItem(0)->text(3), QString("1"));
    QVERIFY(d.groups->topLevelItem(0)->foreground(0) != d.groups->palette().text());
    QVERIFY(d.form.findChild<QLabel*>("LabelNone")->isHidden());
    d.Check();
    QCOMPARE(d.groups->topLevelItemCount(), 0);
    QCOMPARE(d.details->topLevelItemCount(), 0);
    QCOMPARE(d.progress->value(), 5);
    QVERIFY(!d.form.findChild<QLabel*>("LabelNone")->isHidden());
    QCOMPARE(d.form.findChild<QLabel*>("LabelNone")->text(), QString("重複はありません"));
}

void TstDuplicateSpots::emptyList() {
    TDialog d([](TKDataList&) {});
    d.Check();
    QCOMPARE(d.groups->topLevelItemCount(), 0);
    QVERIFY(d.progress->isVisible());
    QCOMPARE(d.progress->maximum(), 0);
    QCOMPARE(d.progress->value(), 0);
}

void TstDuplicateSpots::listsSurviveReopening() {
    TDialog d(AddTrio);
    TKDataList& list = d.list;
    d.CheckAndSelect(0);
    d.form.close();
    QVERIFY(!d.form.isVisible());
    d.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.form));
    QCOMPARE(d.groups->topLevelItemCount(), 1);
    QCOMPARE(d.details->topLevelItemCount(), 3);
    QVERIFY(d.progress->isVisible());
    d.Click(d.details, 1);
    d.form.Off1Click();
    QVERIFY(!list[2]->Enabled);
}

void TstDuplicateSpots::clearListsLeavesNoRows() {
    TDialog d(AddTrio);
    TKDataList& list = d.list;
    d.CheckAndSelect(0, 0);
    d.form.ClearLists();
    ClearSpotList(list);
    QCOMPARE(d.groups->topLevelItemCount(), 0);
    QCOMPARE(d.details->topLevelItemCount(), 0);
    d.form.Off1Click();
    d.form.PopupMenu1Popup();
    QCOMPARE(d.switched, 0);
    // A new table checks as usual.
    AddTrio(list);
    d.Check();
    QCOMPARE(d.groups->topLevelItemCount(), 1);
}

// Should the spots be freed without ClearLists, the rows refer to list positions and
// compare pointers, so they report or ignore the change instead of reading freed memory.
void TstDuplicateSpots::staleRowsNeverReadFreedSpots() {
    TDialog d(AddTrio);
    TKDataList& list = d.list;
    d.CheckAndSelect(0, 2);
    ClearSpotList(list);
    d.form.Off1Click();
    QCOMPARE(d.switched, 0);
    AddSpots(list, {{"新", "沖縄県", kmtK_net, 1, 1, 0, 0, true}});
    d.form.Off1Click();
    QCOMPARE(d.switched, 0);
    QVERIFY(list[0]->Enabled);
    d.groups->clearSelection();
    const QString text = MessageOf([&] { d.Click(d.groups, 0); });
    QCOMPARE(text,
             QString("TDuplicateSpotsForm.ListView1SelectItem: List index out of bounds (2)"));
    QCOMPARE(d.details->topLevelItemCount(), 1); // the rows made before the error stay
}

void TstDuplicateSpots::switchFailureShowsPrefix_data() {
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QString>("message");
    QTest::newRow("Off1") << false << "TDuplicateSpotsForm.Off1Click: disk full";
    QTest::newRow("On1") << true << "TDuplicateSpotsForm.On1Click: disk full";
}

void TstDuplicateSpots::switchFailureShowsPrefix() {
    QFETCH(bool, enable);
    QFETCH(QString, message);
    TDialog d(AddTrio);
    TKDataList& list = d.list;
    d.CheckAndSelect(0, 0);
    list[0]->Enabled = !enable; // so that the click changes it
    d.form.OnSpotSwitched = [] { throw EVarnelo("disk full"); };
    const QString text = MessageOf([&] { enable ? d.form.On1Click() : d.form.Off1Click(); });
    QCOMPARE(text, message);
    // What was done before the error stays done.
    QCOMPARE(list[0]->Enabled, enable);
    QCOMPARE(IconImage(d.details->topLevelItem(0)), SpotIconImage(SpotIconIndex(*list[0])));
}

// The demo table as the new-table workflow builds it: the dialog lists the groups of the
// plain list scan. With VARNELO_SCREENSHOT set, the dialog is saved there as a PNG.
void TstDuplicateSpots::demoTable() {
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    TRecorder view;
    TVarneloModel model(view, dir.Path());
    model.Create();
    QVERIFY(model.CreateDat());
    QCOMPARE(model.Table().Count(), 1749);

    const QFont appFont = QApplication::font();
    QFont font;
    font.setFamilies({"Tahoma", "Noto Sans CJK JP"});
    font.setPixelSize(11);
    QApplication::setFont(font);
    TDialog d(model);
    auto matchesScan = [&] {
        d.Check();
        const TDuplicateGroups reference = TDuplicateGroups::ByScan(model.Table().Spots());
        QVERIFY(!reference.Groups().empty());
        QCOMPARE(d.groups->topLevelItemCount(), int(reference.Groups().size()));
        for (int r = 0; r < d.groups->topLevelItemCount(); ++r) {
            const TDuplicateGroup& g = reference.Groups()[size_t(r)];
            QCOMPARE(Row(d.groups->topLevelItem(r)),
                     QString("%1|%2|%3|%4")
                         .arg(model.Table()[g.Spots.front()]->Prefecture)
                         .arg(g.X)
                         .arg(g.Y)
                         .arg(g.Spots.size()));
        }
        QCOMPARE(d.progress->value(), reference.Progress().back());
        d.Click(d.groups, 0);
        QCOMPARE(d.details->topLevelItemCount(), int(reference.Groups()[0].Spots.size()));
    };
    matchesScan();
    const QString shot = qEnvironmentVariable("VARNELO_SCREENSHOT");
    if (!shot.isEmpty()) {
        d.Click(d.details, 1);
        QCoreApplication::processEvents(); // the lists lay out their scroll bars
        QVERIFY(d.form.grab().save(shot));
    }
    // Every station switched on: dozens of pixels are shared.
    EditTable(model, [](TSpotTable& t) {
        for (auto* s : t.Records())
            s->Enabled = true;
    });
    matchesScan();
    QVERIFY(d.groups->topLevelItemCount() > 50);
    QApplication::setFont(appFont);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TstDuplicateSpots t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_duplicatespots.moc"
