/*
 * Checks the exchange of map positions between the monitor's station table and a public JSON
 * table, in both directions. Station lists in CSV form supply the link: Find turns a network, a
 * place and a name into a code, ApplyPublicTable looks that code up in the JSON, and
 * MakePublicTable writes its objects under it. A spot whose station is in no list is matched by
 * place on import and left out on export. Helpers build rows, spots and JSON in memory, so just
 * the load test and the last export test touch the disk, each in its own TTestDir.
 */
#include "TestDir.h"
#include "core/Errors.h"
#include "core/PublicTable.h"
#include "core/TextFile.h"
#include "monitor/PublicStations.h"
#include "monitor/Registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

namespace {
// Two stations of the older layout in the Kik-net list, and two rows of today's layout.
const QStringList kKikLines = {
    "ABSH01,雄武,absh01,44.5276,142.8444,NA,100,北海道,,44.5253,142.8483,KiK-net06,,,N.ABSH,",
    "TKYH01,甲,r,35.7,139.7,,,東京都,,",
    "KiK-net,IBRH10,乙,r,36.1,140.1,,,茨城県,,",
};
// The blanks around the first row are deliberate: findCodes expects HKD001 from it, which holds
// only if the row is trimmed before it is split.
const QStringList kKnetLines = {
    "  HKD001,札幌,sapporo,43.06,141.35,NA,NA,北海道 札幌市,,  ",
    "K-NET,TKY001,新宿,shinjuku,35.69,139.7,,,東京都,,",
    // A second station listed at Sapporo's place: the name tells them apart.
    "HKD009,札幌2,r,43.06,141.35,,,北海道,,",
};

// Takes longitude before latitude, the reverse of the CSV rows and of Obj. The pixel (100, 200) is
// the mark of an untouched spot: import tests look for 100 to prove that nothing moved, and export
// tests expect it in the output. Enabled and the offsets keep their defaults, so a test sets them
// where they matter.
std::unique_ptr<TKDataRec> Spot(TKMType kind, const QString& name, const QString& lon,
                                const QString& lat) {
    // The widths leave four decimals on both: "139.7" becomes "139.7000" in 8 characters and
    // "35.7" becomes "35.7000" in 7. Codes are looked up by these texts, so a spot with unpadded
    // coordinates would not be found.
    const QString sLon = NormalizeCoord(lon, 8), sLat = NormalizeCoord(lat, 7);
    return std::make_unique<TKDataRec>(TKDataRec{.Active = true,
                                                 .KMType = kind,
                                                 .Name = name,
                                                 .Prefecture = QStringLiteral("県"),
                                                 .Keido = sLon.toFloat(),
                                                 .Ido = sLat.toFloat(),
                                                 .SKeido = sLon,
                                                 .SIdo = sLat,
                                                 .XPos = 100,
                                                 .YPos = 200,
                                                 .T100Index = 255});
}

// The network given with each list applies to its rows of the older layout, which have no network
// in their first field.
TStationCodes Codes() {
    TStationCodes c;
    c.AddLines(kKikLines, kmtKik_net);
    c.AddLines(kKnetLines, kmtK_net);
    return c;
}

// Latitude comes first here. The point is a plain QJsonValue so that a test can pass null, which
// stands for a station without a pixel.
QJsonObject Obj(const QString& type, const QString& code, double lat, double lon,
                QJsonValue point) {
    return {{"type", type},
            {"code", code},
            {"location", QJsonObject{{"latitude", lat}, {"longitude", lon}}},
            {"point", point}};
}

QJsonObject Pt(int x, int y, int ox = 0, int oy = 0) {
    return {{"center_point", QJsonObject{{"x", x}, {"y", y}}},
            {"offset", QJsonObject{{"x", ox}, {"y", oy}}}};
}

// Goes through JSON text and the real parser, so the tests start from what a file would give and
// not from a hand-filled TPublicTable.
TPublicTable Table(const QJsonArray& a) {
    return ParsePublicTable(QJsonDocument(a).toJson());
}
} // namespace

class TstPublicStations : public QObject {
    Q_OBJECT
private slots:
    void findCodes_data();
    void findCodes();
    void loadReadsWhatIsThere();
    void importMatchesAndCounts();
    void importWithoutLists();
    void importReportsOtherNames();
    void exportNewFile();
    void exportUpdatesExistingFile();
    void exportThatWouldNotReadBack_data();
    void exportThatWouldNotReadBack();
};

void TstPublicStations::findCodes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("lon");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("code");
    QTest::newRow("older layout") << int(kmtKik_net) << "雄武"
                                  << "142.8444"
                                  << "44.5276"
                                  << "ABSH01";
    // The list says 35.7 and 139.7 while the query says 35.7000 and 139.7000; they meet because
    // the list's texts are brought to the same form.
    QTest::newRow("short texts cut as the import does") << int(kmtKik_net) << "甲"
                                                        << "139.7000"
                                                        << "35.7000"
                                                        << "TKYH01";
    QTest::newRow("today's layout, Kik-net") << int(kmtKik_net) << "乙"
                                             << "140.1000"
                                             << "36.1000"
                                             << "IBRH10";
    QTest::newRow("today's layout in the K-net list") << int(kmtK_net) << "新宿"
                                                      << "139.7000"
                                                      << "35.6900"
                                                      << "TKY001";
    QTest::newRow("trimmed K-net row") << int(kmtK_net) << "札幌"
                                       << "141.3500"
                                       << "43.0600"
                                       << "HKD001";
    // HKD001 and HKD009 share 43.06, 141.35, so the place alone is ambiguous and the name has to
    // pick the second row.
    QTest::newRow("same place, by name") << int(kmtK_net) << "札幌2"
                                         << "141.3500"
                                         << "43.0600"
                                         << "HKD009";
    // A name that fits neither row does not make the lookup fail: the place decides, and the
    // earlier row wins.
    QTest::newRow("same place, other name: first listed") << int(kmtK_net) << "別"
                                                          << "141.3500"
                                                          << "43.0600"
                                                          << "HKD001";
    QTest::newRow("other network") << int(kmtK_net) << "雄武"
                                   << "142.8444"
                                   << "44.5276"
                                   << "";
    // One step in the last decimal, 142.8445 against 142.8444, is already another place. There is
    // no tolerance, even when the name agrees.
    QTest::newRow("other place") << int(kmtKik_net) << "雄武"
                                 << "142.8445"
                                 << "44.5276"
                                 << "";
}

void TstPublicStations::findCodes() {
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, lon);
    QFETCH(QString, lat);
    QFETCH(QString, code);
    // An empty code is the answer for "not found", which the last two rows rely on.
    QCOMPARE(Codes().Find(TKMType(kind), lon, lat, name), code);
}

void TstPublicStations::loadReadsWhatIsThere() {
    TTestDir dir;
    TStationCodes none;
    // A directory without lists is no error: the result is 0 and the codes stay empty.
    QCOMPARE(none.Load(dir.Path()), 0);
    QVERIFY(none.IsEmpty());
    WriteTextFile(dir.File(KnetRegistry.FileName), kKnetLines);
    TStationCodes knet;
    // The file holds three stations, yet the result is 1, so Load counts lists and not rows.
    QCOMPARE(knet.Load(dir.Path()), 1);
    QCOMPARE(knet.Find(kmtK_net, "141.3500", "43.0600", "札幌"), QString("HKD001"));
    // The older layout's network is the file's.
    QCOMPARE(knet.Find(kmtKik_net, "141.3500", "43.0600", "札幌"), QString());
}

void TstPublicStations::importMatchesAndCounts() {
    TKDataList list;
    list.Add(Spot(kmtKik_net, "雄武", "142.8444", "44.5276")); // by code, moved
    list.Add(Spot(kmtKik_net, "甲", "139.7", "35.7"));         // by code, same pixel
    list.Add(Spot(kmtK_net, "札幌", "141.35", "43.06"));       // by code, null point
    list.Add(Spot(kmtK_net, "新宿", "139.7", "35.69"));        // listed, not in the file
    list.Add(Spot(kmtK_net, "無名", "130.0", "33.0"));         // not listed: by place
    list.Add(Spot(kmtKik_net, "無名2", "131.0", "34.0"));      // not listed, not in file
    // Switched on beforehand, so that the null point in the file has something to switch off.
    list[2]->Enabled = true;
    const TPublicTable t = Table({
        // The code wins over a place that differs in the file.
        Obj("kiK_net", "ABSH01", 44.0, 142.0, Pt(289, 42, 1, -1)),
        Obj("kiK_net", "TKYH01", 35.7, 139.7, Pt(100, 200)),
        Obj("k_NET", "HKD001", 43.06, 141.35, QJsonValue::Null),
        // Shinjuku's place under another code: a listed station is found only by its code.
        Obj("k_NET", "OTHER1", 35.69, 139.7, Pt(1, 1)),
        Obj("k_NET", "NOLIST", 33.0, 130.0, Pt(50, 60, 0, 2)),
        Obj("k_NET", "FAR001", 40.0, 140.0, Pt(9, 9)),
    });
    const TPublicImportCounts c = ApplyPublicTable(t, Codes(), list);
    // The four are spots 0, 1, 2 and 4. A null point still counts as a match, and so does a point
    // equal to the present one.
    QCOMPARE(c.Matched, 4);
    // Spots 0 and 4 get new positions. Spot 1 already stands at (100, 200), and spot 2 has no
    // point to move to.
    QCOMPARE(c.Moved, 2);
    // Spots 3 and 5. For spot 3 the lists give TKY001, and since the file lacks that code, the
    // object at the same place is not used.
    QCOMPARE(c.NotInFile, 2);
    // OTHER1 and FAR001, the objects that no spot took.
    QCOMPARE(c.NotInTable, 2);
    QCOMPARE((std::tuple(list[0]->XPos, list[0]->YPos, list[0]->OffX, list[0]->OffY)),
             (std::tuple(289, 42, 1, -1)));
    // Spot 1 did not move but is switched on all the same: a point in the file enables its spot.
    QVERIFY(list[0]->Enabled && list[1]->Enabled && list[4]->Enabled);
    QVERIFY(!list[2]->Enabled);
    QCOMPARE(list[2]->XPos, 100); // no pixel in the file: only switched off
    QCOMPARE(list[3]->XPos, 100);
    QVERIFY(!list[3]->Enabled);
    QCOMPARE((std::tuple(list[4]->XPos, list[4]->OffY)), (std::tuple(50, 2)));
    QVERIFY(!list[5]->Enabled);
}

void TstPublicStations::importWithoutLists() {
    TKDataList list;
    list.Add(Spot(kmtKik_net, "雄武", "142.8444", "44.5276"));
    list.Add(Spot(kmtK_net, "雄武", "142.8444", "44.5276"));
    const TPublicTable t = Table({Obj("kiK_net", "ABSH01", 44.5276, 142.8444, Pt(289, 42))});
    // With no codes at all, every spot falls back to its place, and the network must agree as
    // well. Both spots stand at ABSH01's place, but the K-net one stays unmatched.
    const TPublicImportCounts c = ApplyPublicTable(t, TStationCodes(), list);
    QCOMPARE(c.Matched, 1);
    QCOMPARE(c.NotInFile, 1);
    QCOMPARE(list[0]->XPos, 289);
    QCOMPARE(list[1]->XPos, 100); // the place of a station of the other network
}

void TstPublicStations::importReportsOtherNames() {
    // One spot per station, each matched by its own place.
    struct TCase {
        const char *code, *fileName, *fileRegion, *name, *prefecture;
    };
    const TCase cases[] = {
        {"SAME", "札幌", "北海道", "札幌", "北海道"},
        {"UKAI", "鳥海", "北海道", "烏海", "北海道"}, // the base data file's spelling
        {"NOPREF", "札幌", "-", "札幌", "その他"},    // the shared table's word for none
        {"RENAME", "札幌中央", "北海道", "札幌", "北海道"},
        {"MOVED", "札幌", "青森県", "札幌", "北海道"},
        {"BARE", "", "", "札幌", "北海道"}, // nothing to compare
    };
    QJsonArray stations;
    TKDataList list;
    for (const TCase& k : cases) {
        // Count() is read before the spot is added, so the longitudes run 141.1, 141.2 up to
        // 141.6. Each spot needs a place of its own because the empty code lists leave nothing
        // else to match by.
        const QString lon = QString::number(141.1 + 0.1 * list.Count(), 'f', 1);
        QJsonObject o = Obj("k_NET", k.code, 43.06, lon.toDouble(), Pt(1, 2));
        // An empty text leaves the member out altogether, so the BARE case tests an object without
        // name and region, not one with empty strings.
        if (*k.fileName)
            o["name"] = k.fileName;
        if (*k.fileRegion)
            o["region"] = k.fileRegion;
        stations.append(o);
        list.Add(Spot(kmtK_net, k.name, lon, "43.06"));
        list[list.Count() - 1]->Prefecture = k.prefecture;
    }
    const TPublicImportCounts c = ApplyPublicTable(Table(stations), TStationCodes(), list);
    QCOMPARE(c.Matched, 6);
    // A difference in either the name or the region is enough, and the codes come in file order.
    // The six matches above show that a difference does not prevent the match.
    QCOMPARE(c.Differ, (QStringList{"RENAME", "MOVED"}));
    // Names and regions stay the table's.
    QCOMPARE(list[3]->Name, QString("札幌"));
    QCOMPARE(list[4]->Prefecture, QString("北海道"));
}

void TstPublicStations::exportNewFile() {
    TKDataList list;
    list.Add(Spot(kmtKik_net, "雄武", "142.8444", "44.5276"));
    list.Add(Spot(kmtK_net, "無名", "130.0", "33.0"));
    list.Add(Spot(kmtKik_net, "雄武", "142.8444", "44.5276")); // listed twice in the table
    list[0]->Enabled = true;
    list[0]->OffX = -2;
    const TPublicExport out = MakePublicTable(list, Codes(), TPublicTable());
    // Of three spots one is written: the second has no code in the lists, and the third repeats
    // the code of the first.
    QCOMPARE(out.Written, 1);
    QCOMPARE(out.NotListed, QStringList{"無名"});
    QCOMPARE(out.Duplicates, 1);
    const TPublicTable back = ParsePublicTable(out.Text);
    QCOMPARE(back.Points.size(), size_t(1));
    QCOMPARE(back.Points[0].Code, QString("ABSH01"));
    QCOMPARE(back.Points[0].Kind, kmtKik_net);
    // The offset -2 was set on the first spot alone, so the first of two duplicates is the one
    // that is kept.
    QCOMPARE((std::tuple(back.Points[0].X, back.Points[0].Y, back.Points[0].OffX)),
             (std::tuple(100, 200, -2)));
}

void TstPublicStations::exportUpdatesExistingFile() {
    QJsonObject kept = Obj("k_NET", "FAR001", 40.0, 140.0, Pt(9, 9));
    kept["source"] = "someone else";
    QJsonObject mine = Obj("kiK_net", "TKYH01", 35.7, 139.7, Pt(1, 2));
    mine["sort"] = 3;
    const TPublicTable existing = Table({kept, mine});
    TKDataList list;
    list.Add(Spot(kmtK_net, "札幌", "141.35", "43.06"));
    list.Add(Spot(kmtKik_net, "甲", "139.7", "35.7"));
    list[1]->Enabled = true;
    const TPublicExport out = MakePublicTable(list, Codes(), existing);
    // Counts one updated and one appended station. FAR001 is carried over and not counted.
    QCOMPARE(out.Written, 2);
    const QJsonArray objects = ParsePublicTable(out.Text).Objects;
    QCOMPARE(objects.size(), 3);
    // The file's order stays, its other station is untouched, the new one comes last.
    QCOMPARE(objects[0].toObject(), kept);
    const QJsonObject updated = objects[1].toObject();
    QCOMPARE(updated["code"], QJsonValue("TKYH01"));
    // Members the export does not know survive an update, as only the values it owns are replaced.
    QCOMPARE(updated["sort"], QJsonValue(3));
    QCOMPARE(updated["point"].toObject()["center_point"].toObject(),
             (QJsonObject{{"x", 100}, {"y", 200}}));
    QCOMPARE(objects[2].toObject()["code"], QJsonValue("HKD001"));
    // This spot was never enabled, and a spot that is off is written with a null point. That
    // mirrors the import, where null switches a spot off.
    QVERIFY(objects[2].toObject()["point"].isNull());
}

void TstPublicStations::exportThatWouldNotReadBack_data() {
    QTest::addColumn<int>("offX");
    QTest::addColumn<bool>("full"); // the file a few bytes short of what an import reads
    QTest::addColumn<QString>("why");
    // The check adds the offset to the pixel: 100 + 99999 gives 100099. The element is number 1
    // because counting starts at 0 and ABSH01 is appended after the station already in the file.
    QTest::newRow("a dot off the map")
        << 99999 << false
        << "要素 1: メンバー \"point\" は ABSH01 の点を (100099, 200) に置きますが、352 x 400 "
           "の地図から 32 ピクセルより外です";
    // The size depends on how the JSON is laid out, so %1 is left open and the test fills it from
    // the message it gets.
    QTest::newRow("past the read limit")
        << 0 << true << QStringLiteral("%1 バイトになり、読み込める 33554432 バイトを超えます");
}

void TstPublicStations::exportThatWouldNotReadBack() {
    QFETCH(int, offX);
    QFETCH(bool, full);
    QFETCH(QString, why);
    TTestDir dir;
    WriteTextFile(dir.File("sitepub_kik_sj.csv"), kKikLines);
    // A station of someone else's, with a member of its own.
    QJsonObject other = Obj("k_NET", "FAR001", 40.0, 140.0, QJsonValue());
    // An empty pad is put in first so that the size measured next already includes the member's
    // name and quotes.
    other["pad"] = QString();
    QByteArray before = QJsonDocument(QJsonArray{other}).toJson();
    if (full) {
        // Each x is one byte in the file, so it ends 10 bytes below the limit. It can still be
        // read, but any added station takes it over.
        other["pad"] = QString(int(MaxPublicTableBytes - before.size() - 10), u'x');
        before = QJsonDocument(QJsonArray{other}).toJson();
    }
    QVERIFY(dir.Write("out.json", before));
    TKDataList list;
    list.Add(Spot(kmtKik_net, "雄武", "142.8444", "44.5276"));
    list[0]->Enabled = true;
    list[0]->OffX = offX;
    QString message;
    try {
        ExportPublicTableFile(dir.File("out.json"), dir.Path(), list);
    } catch (const EVarnelo& e) {
        message = e.Message();
    }
    // Taking the number from the message would accept any number, so it is also required to lie
    // above the limit.
    if (why.contains("%1")) {
        const QRegularExpression size(QStringLiteral("\\((\\d+) バイトになり"));
        why = why.arg(size.match(message).captured(1));
        QVERIFY2(size.match(message).captured(1).toLongLong() > MaxPublicTableBytes,
                 qPrintable(message));
    }
    // If nothing is thrown, message is still empty and this comparison fails. Both texts go into
    // one arg() call, so a percent sign in the path is not taken for a placeholder.
    QCOMPARE(message, QStringLiteral("%1: 更新した表を読み戻せません (%2)。ファイルは元のままです")
                          .arg(dir.File("out.json"), why));
    // A refused export must leave the old file byte for byte as it was.
    QVERIFY(dir.Read("out.json") == before);
}

QTEST_GUILESS_MAIN(TstPublicStations)
#include "tst_publicstations.moc"
