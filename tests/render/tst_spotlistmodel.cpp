// The spot list's rows, read from the spots at each request.

#include "Spots.h"
#include "render/SpotIcons.h"
#include "render/TSpotListModel.h"

#include <QGuiApplication>
#include <QIcon>
#include <QSignalSpy>
#include <QtTest>

// Lays a TSpotListModel over a spot list built in memory and checks its texts, icons, move mark,
// edit flag and change signal. A model starts with no rows, so each test calls SetRowCount before
// it reads cells. The move mark is read again after the spot's own fields change, which shows that
// the model looks at the spot and not at a stored text. Icons and marks are tested from data
// tables, one row per case.
class TstSpotListModel : public QObject {
    Q_OBJECT
private slots:
    // The expected icon number is 0 for Kik-net and 2 for K-net, plus 1 when the spot is switched
    // off: K-net off gives 3. The inactive rows still expect an icon, because Active plays no part
    // in the choice.
    void icons_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("icon");
        QTest::newRow("K-net on") << int(kmtK_net) << true << true << 2;
        QTest::newRow("K-net off") << int(kmtK_net) << false << true << 3;
        QTest::newRow("Kik-net off, inactive") << int(kmtKik_net) << false << false << 1;
        QTest::newRow("Kik-net on, inactive") << int(kmtKik_net) << true << false << 0;
    }
    void icons() {
        QFETCH(int, kind);
        QFETCH(bool, enabled);
        QFETCH(bool, active);
        QFETCH(int, icon);
        TKDataList list;
        AddSpot(list, {.Active = active, .Enabled = enabled, .KMType = TKMType(kind)});
        TSpotListModel model(list);
        model.SetRowCount(1);
        const QImage got =
            model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(22, 12).toImage();
        // QImage's comparison fails on differing formats, so the expected icon is first converted
        // to the format that the pixmap came back in.
        QCOMPARE(got, SpotIconImage(icon).convertToFormat(got.format()));
        QVERIFY(!model.index(0, 1).data(Qt::DecorationRole).isValid());
    }

    void rowsReadTheSpots() {
        TKDataList list;
        // The pointer is kept because the writes below must reach the very spot that the model
        // reads.
        PKDataRec spot = AddSpot(list, {.Name = QStringLiteral("札幌"),
                                        .Prefecture = QStringLiteral("北海道"),
                                        .SKeido = QStringLiteral("141.3500"),
                                        .SIdo = QStringLiteral("43.0600"),
                                        .XPos = 259,
                                        .YPos = -4});
        TSpotListModel model(list);
        QCOMPARE(model.rowCount(), 0); // until a workflow sets the count
        model.SetRowCount(1);
        // Fetches every column anew at each call, so a comparison sees the fields as they are at
        // that moment.
        auto row = [&] {
            QStringList cells;
            for (int c = 0; c < model.columnCount(); ++c)
                cells << model.index(0, c).data().toString();
            return cells;
        };
        // The first cell joins prefecture and name without a separator. The last one is a blank,
        // not an empty text, when there is nothing to mark.
        QCOMPARE(row(), QStringList({"北海道札幌", "141.3500", "43.0600", "259", "-4", " "}));
        spot->OffY = -1;
        QCOMPARE(row().last(), QStringLiteral("!"));
        // OffY goes back to 0 first, so that OffX alone has to raise the mark.
        spot->OffY = 0;
        spot->OffX = 2;
        QCOMPARE(row().last(), QStringLiteral("!"));
        // A spot the automatic fit was not sure of, offsets or not.
        spot->OffX = 0;
        spot->FitDoubt = true;
        QCOMPARE(row().last(), QStringLiteral("!"));
        spot->FitDoubt = false;
        QCOMPARE(row().last(), QStringLiteral(" "));
        QCOMPARE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);
        // A change elsewhere is announced for every row.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.RefreshRows();
        QCOMPARE(changed.size(), 1);
    }

    // A doubtful fit outranks the review: offset 1 with doubt stays "!" although it was reviewed.
    // Only a moved, reviewed spot without doubt gets the tick, and the pixel source changes
    // nothing in these rows.
    void moveMark_data() {
        QTest::addColumn<int>("offX");
        QTest::addColumn<bool>("doubt");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("reviewed");
        QTest::addColumn<QString>("mark");
        QTest::newRow("not moved") << 0 << false << int(psComputed) << false << " ";
        QTest::newRow("moved by the fit") << 1 << false << int(psComputed) << false << "!";
        QTest::newRow("moved, accepted") << 1 << false << int(psComputed) << true << "✓";
        QTest::newRow("moved by the operator") << -2 << false << int(psOperator) << false << "!";
        QTest::newRow("from a loaded table") << 1 << false << int(psLoaded) << false << "!";
        QTest::newRow("from the public table") << 1 << false << int(psPublicTable) << false << "!";
        QTest::newRow("doubt") << 0 << true << int(psComputed) << false << "!";
        QTest::newRow("doubt of a moved one") << 1 << true << int(psOperator) << true << "!";
    }

    void moveMark() {
        QFETCH(int, offX);
        QFETCH(bool, doubt);
        QFETCH(int, source);
        QFETCH(bool, reviewed);
        QFETCH(QString, mark);
        TKDataList list;
        AddSpot(list, {.OffX = offX, .PixelSource = TPixelSource(source), .FitDoubt = doubt});
        TSpotListModel model(list);
        model.SetRowCount(1);
        model.Reviewed = [&](const TKDataRec&) { return reviewed; };
        QCOMPARE(model.index(0, 5).data().toString(), mark);
    }

    void rowBeyondTheSpotsIsEmpty() {
        TKDataList list;
        list.Add(std::make_unique<TKDataRec>());
        TSpotListModel model(list);
        int errors = 0;
        model.OnError = [&](const QString&) { ++errors; };
        // Three rows over one spot leave rows 1 and 2 without a spot behind them.
        model.SetRowCount(3);
        QCOMPARE(model.rowCount(), 3);
        for (int c = 0; c < 6; ++c) {
            QVERIFY(!model.index(2, c).data().isValid());
            QVERIFY(!model.index(1, c).data(Qt::DecorationRole).isValid());
        }
        // A missing spot is an ordinary state here, so OnError must stay silent.
        QCOMPARE(errors, 0);
    }
};

QTEST_MAIN(TstSpotListModel)
#include "tst_spotlistmodel.moc"
