// The hit rule, the picking protocol and the drag rule, without widgets.

#include "render/SpotPicking.h"
#include "render/TMapViewState.h"

#include <QtTest>

namespace {
// Checks which map pixel finds a spot, when a click opens the picker dialog, and how mouse moves
// shift the map's origin. Spot builds the records for the first two; its defaults give an active,
// enabled K-net spot at latitude 35 without offsets. PickSpot is run against TFakePicker, where
// SetXY fills the rows, Execute plays the dialog and Selected gives the row that is left. The drag
// tests call StartDrag first, as DragTo measures from the anchor set there.
std::unique_ptr<TKDataRec> Spot(int x, int y, int offX = 0, int offY = 0, float ido = 35.0f,
                                TKMType kind = kmtK_net, bool active = true) {
    return std::make_unique<TKDataRec>(TKDataRec{.Active = active,
                                                 .Enabled = true,
                                                 .KMType = kind,
                                                 .Ido = ido,
                                                 .XPos = x,
                                                 .YPos = y,
                                                 .OffX = offX,
                                                 .OffY = offY});
}

// Stands in for the picker dialog: rows from SpotsAt, a scripted answer to the dialog.
class TFakePicker : public ISpotPicker {
public:
    // The list is held by reference and Rows keeps pointers to its spots, so the list must outlive
    // the picker.
    explicit TFakePicker(const TKDataList& list) : m_list(list) {}
    // Selects the first row at once, so a single hit can be taken without the dialog; with no hit
    // Row is -1 and Selected gives null.
    int SetXY(int x, int y) override {
        Rows = SpotsAt(m_list, x, y, 2);
        Row = Rows.empty() ? -1 : 0;
        return int(Rows.size());
    }
    const TKDataRec* Selected() const override {
        return Row >= 0 && Row < int(Rows.size()) ? Rows[size_t(Row)] : nullptr;
    }
    // The row is set even when the answer is a cancel. That way the cancel case leaves row 1
    // selected, and PickSpot passes only if it heeds the answer.
    bool Execute() override {
        ++Shown;
        Row = 0; // the dialog selects the first row when it opens
        if (ChooseRow)
            Row = *ChooseRow;
        return Ok;
    }
    std::vector<const TKDataRec*> Rows;
    int Row = -1;
    int Shown = 0;
    bool Ok = true;
    // Unset keeps the first row. The value -1 is a choice of its own: the dialog closes with no
    // row selected.
    std::optional<int> ChooseRow;

private:
    const TKDataList& m_list;
};
} // namespace

class TstSpotPicking : public QObject {
    Q_OBJECT
private slots:
    // The pixel found is position plus offset, and at latitude 29.0 on site index 2 another 4 rows
    // down: row 200 becomes 204, or 203 with OffY -1. Latitude 29.2 and site index 0 get no such
    // shift. A null QPoint means that the spot must not be found.
    void hitRule_data() {
        QTest::addColumn<int>("offX");
        QTest::addColumn<int>("offY");
        QTest::addColumn<float>("ido");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("site");
        QTest::addColumn<QPoint>("found");
        // Spot at XPos 100, YPos 200.
        QTest::newRow("plain") << 0 << 0 << 35.0f << int(kmtK_net) << true << 2 << QPoint(100, 200);
        QTest::newRow("OffX 1") << 1 << 0 << 35.0f << int(kmtK_net) << true << 2
                                << QPoint(101, 200);
        QTest::newRow("offsets 1, -2")
            << 1 << -2 << 35.0f << int(kmtK_net) << true << 2 << QPoint(101, 198);
        QTest::newRow("south, third site, K-net")
            << 0 << 0 << 29.0f << int(kmtK_net) << true << 2 << QPoint(100, 204);
        QTest::newRow("south, third site, Kik-net")
            << 0 << -1 << 29.0f << int(kmtKik_net) << true << 2 << QPoint(100, 203);
        QTest::newRow("south, first site")
            << 0 << 0 << 29.0f << int(kmtK_net) << true << 0 << QPoint(100, 200);
        QTest::newRow("29.2, third site")
            << 0 << 0 << 29.2f << int(kmtK_net) << true << 2 << QPoint(100, 200);
        QTest::newRow("inactive") << 0 << 0 << 35.0f << int(kmtK_net) << false << 2 << QPoint();
    }
    void hitRule() {
        QFETCH(int, offX);
        QFETCH(int, offY);
        QFETCH(float, ido);
        QFETCH(int, kind);
        QFETCH(bool, active);
        QFETCH(int, site);
        QFETCH(QPoint, found);
        auto s = Spot(100, 200, offX, offY, ido, TKMType(kind), active);
        // The scan covers 7 columns by 12 rows around the spot, wide enough for each expected
        // pixel above.
        int hits = 0;
        // No tolerance: exactly one pixel of the neighbourhood finds the spot.
        for (int y = 195; y <= 206; ++y)
            for (int x = 97; x <= 103; ++x)
                if (SpotIsAt(*s, x, y, site)) {
                    ++hits;
                    QCOMPARE(QPoint(x, y), found);
                }
        // Without this count a rule that finds nothing would pass, since the comparison in the
        // loop runs only on a hit.
        QCOMPARE(hits, found.isNull() ? 0 : 1);
    }

    void protocol_data() {
        QTest::addColumn<int>("spots");    // spots on the clicked pixel
        QTest::addColumn<bool>("ok");      // the dialog's answer
        QTest::addColumn<int>("choose");   // row chosen in the dialog, -1 none
        QTest::addColumn<int>("shown");    // dialogs shown
        QTest::addColumn<int>("expected"); // spot picked, -1 none
        QTest::newRow("none") << 0 << true << 0 << 0 << -1;
        QTest::newRow("one, no dialog") << 1 << false << 0 << 0 << 0;
        QTest::newRow("two, OK first") << 2 << true << 0 << 1 << 0;
        QTest::newRow("two, OK second") << 2 << true << 1 << 1 << 1;
        QTest::newRow("two, キャンセル") << 2 << false << 1 << 1 << -1;
        QTest::newRow("two, OK without a row") << 2 << true << -1 << 1 << -1;
    }
    void protocol() {
        QFETCH(int, spots);
        QFETCH(bool, ok);
        QFETCH(int, choose);
        QFETCH(int, shown);
        QFETCH(int, expected);
        TKDataList list;
        // A spot on another pixel comes first, so that a row of the picker is not the same number
        // as an index in the list.
        list.Add(Spot(5, 5));
        std::vector<const TKDataRec*> onPixel;
        onPixel.reserve(size_t(spots));
        for (int i = 0; i < spots; ++i)
            onPixel.push_back(list.Add(Spot(10, 20)));
        // An inactive spot on the clicked pixel must not count as a hit: with one active spot
        // there it would otherwise open the dialog.
        list.Add(Spot(10, 20, 0, 0, 35.0f, kmtK_net, false));
        TFakePicker picker(list);
        picker.Ok = ok;
        // Assigned in every case, so -1 reaches Execute as a choice and clears the row.
        picker.ChooseRow = choose;
        const TKDataRec* got = PickSpot(picker, 10, 20);
        QCOMPARE(picker.Shown, shown);
        QCOMPARE(got, expected < 0 ? nullptr : onPixel[size_t(expected)]);
    }

    // One map pixel covers 4 by 4 mouse pixels and the remainder is cut off: mouse (5, 9) is 1
    // right and 2 down of the origin, so (100, 200) gives (101, 202). The origin may be negative.
    void mapPixel_data() {
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QPoint>("mouse");
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("(5, 9) at (100, 200)")
            << QPoint(100, 200) << QPoint(5, 9) << QPoint(101, 202);
        QTest::newRow("(3, 3) at (0, 0)") << QPoint(0, 0) << QPoint(3, 3) << QPoint(0, 0);
        QTest::newRow("(4, 7) at (-3, -1)") << QPoint(-3, -1) << QPoint(4, 7) << QPoint(-2, 0);
    }
    void mapPixel() {
        QFETCH(QPoint, origin);
        QFETCH(QPoint, mouse);
        QFETCH(QPoint, pixel);
        TMapViewState v;
        v.DispX = origin.x();
        v.DispY = origin.y();
        QCOMPARE(QPoint(v.MapX(mouse.x()), v.MapY(mouse.y())), pixel);
    }

    // The origin moves against the mouse by one for each full 4 pixels: 9 up and 4 left turn (50,
    // 60) into (51, 62). At the right and bottom a step past the limit is refused on both axes, so
    // from y 299 a move by (2, 2) changes neither. At the left and top each axis stops at 0 by
    // itself: from (1, 5) a move by (-2, -1) ends at (0, 4).
    void drag_data() {
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QPoint>("mouse");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QPoint>("newOrigin");
        QTest::newRow("7 right") << QPoint(50, 60) << QPoint(100, 100) << QPoint(107, 100) << true
                                 << QPoint(49, 60);
        QTest::newRow("7 left") << QPoint(50, 60) << QPoint(100, 100) << QPoint(93, 100) << true
                                << QPoint(51, 60);
        QTest::newRow("3 down") << QPoint(50, 60) << QPoint(100, 100) << QPoint(100, 103) << false
                                << QPoint(50, 60);
        QTest::newRow("9 up, 4 left")
            << QPoint(50, 60) << QPoint(100, 100) << QPoint(96, 91) << true << QPoint(51, 62);
        QTest::newRow("at 264, further right in the image")
            << QPoint(264, 60) << QPoint(100, 100) << QPoint(96, 96) << false << QPoint(264, 60);
        QTest::newRow("to 264") << QPoint(263, 60) << QPoint(100, 100) << QPoint(96, 100) << true
                                << QPoint(264, 60);
        QTest::newRow("past 300 blocks x too")
            << QPoint(50, 299) << QPoint(100, 100) << QPoint(90, 92) << false << QPoint(50, 299);
        // The view never leaves the map at the left or top: it stops at the edge.
        QTest::newRow("at 0, further left")
            << QPoint(0, 0) << QPoint(100, 100) << QPoint(108, 104) << false << QPoint(0, 0);
        QTest::newRow("stops at 0")
            << QPoint(1, 5) << QPoint(100, 100) << QPoint(108, 104) << true << QPoint(0, 4);
    }
    void drag() {
        QFETCH(QPoint, origin);
        QFETCH(QPoint, anchor);
        QFETCH(QPoint, mouse);
        QFETCH(bool, moved);
        QFETCH(QPoint, newOrigin);
        TMapViewState v;
        v.DispX = origin.x();
        v.DispY = origin.y();
        v.StartDrag(anchor.x(), anchor.y());
        QVERIFY(v.Moving);
        QCOMPARE(v.DragTo(mouse.x(), mouse.y()), moved);
        QCOMPARE(QPoint(v.DispX, v.DispY), newOrigin);
        // The anchor follows the mouse only when the origin moved; otherwise it stays, so that
        // short moves are not lost.
        QCOMPARE(QPoint(v.PosX, v.PosY), moved ? mouse : anchor);
    }

    // Steps of one pixel must scroll as far as one long move. The origin changes at 104, which
    // becomes the new anchor, and again at 108.
    void smallMovesAddUp() {
        TMapViewState v;
        v.DispX = 50;
        v.StartDrag(100, 100);
        QList<int> origins;
        for (int x = 101; x <= 109; ++x) {
            v.DragTo(x, 100);
            origins << v.DispX;
        }
        QCOMPARE(origins, QList<int>({50, 50, 50, 49, 49, 49, 49, 48, 48}));
    }
};

QTEST_APPLESS_MAIN(TstSpotPicking)
#include "tst_spotpicking.moc"
