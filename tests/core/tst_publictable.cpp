#include "core/Errors.h"
#include "core/PublicTable.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
// A valid station object; tests change one member at a time.
QJsonObject Station(const QString& code = QStringLiteral("ABSH01")) {
    return QJsonDocument::fromJson(QStringLiteral(R"({"type": "kiK_net", "code": "%1",
        "name": "雄武", "region": "北海道", "is_suspended": false,
        "location": {"latitude": 44.5276, "longitude": 142.8444},
        "point": {"center_point": {"x": 289, "y": 42}, "offset": {"x": 1, "y": -2}}})")
                                       .arg(code)
                                       .toUtf8())
        .object();
}

QByteArray Json(const QJsonArray& a) {
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

QString ParseError(const QByteArray& bytes) {
    try {
        ParsePublicTable(bytes);
    } catch (const EVarnelo& e) {
        return e.Message();
    }
    return QString();
}

TKDataRec Spot() {
    TKDataRec r;
    r.Active = true;
    r.Enabled = true;
    r.KMType = kmtK_net;
    r.Name = QStringLiteral("札幌");
    r.Prefecture = QStringLiteral("北海道");
    r.SKeido = QStringLiteral("141.3500");
    r.SIdo = QStringLiteral("43.0600");
    r.Keido = 141.35f;
    r.Ido = 43.06f;
    r.XPos = 259;
    r.YPos = 78;
    r.OffX = 0;
    r.OffY = -1;
    return r;
}
} // namespace

class TstPublicTable : public QObject {
    Q_OBJECT
private slots:
    void readsStations();
    void acceptsByteOrderMark();
    void badFiles_data();
    void badFiles();
    void coordKeys_data();
    void coordKeys();
    void fillNewObject();
    void fillKeepsOtherMembers();
    void applyPoint_data();
    void applyPoint();
};

void TstPublicTable::readsStations() {
    QJsonObject knet = Station(QStringLiteral("HKD001"));
    knet[QStringLiteral("type")] = QStringLiteral("k_NET");
    knet[QStringLiteral("point")] = QJsonValue::Null;
    // Only the members the program needs must be there.
    knet.remove(QStringLiteral("name"));
    knet.remove(QStringLiteral("region"));
    knet.remove(QStringLiteral("is_suspended"));
    const TPublicTable t = ParsePublicTable(Json({Station(), knet}));
    QCOMPARE(t.Objects.size(), 2);
    QCOMPARE(t.Points.size(), size_t(2));
    const TPublicPoint& a = t.Points[0];
    QCOMPARE(a.Kind, kmtKik_net);
    QCOMPARE(a.Code, QString("ABSH01"));
    QCOMPARE(a.Latitude, 44.5276);
    QCOMPARE(a.Longitude, 142.8444);
    QVERIFY(a.HasPoint);
    QCOMPARE((std::tuple(a.X, a.Y, a.OffX, a.OffY)), (std::tuple(289, 42, 1, -2)));
    QCOMPARE(t.Points[1].Kind, kmtK_net);
    QVERIFY(!t.Points[1].HasPoint);
    QCOMPARE(ParsePublicTable("[]").Points.size(), size_t(0));
}

void TstPublicTable::acceptsByteOrderMark() {
    const TPublicTable t = ParsePublicTable("\xEF\xBB\xBF" + Json({Station()}));
    QCOMPARE(t.Points.size(), size_t(1));
}

void TstPublicTable::badFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    auto with = [](const QString& key, const QJsonValue& v) {
        QJsonObject o = Station();
        if (v.isUndefined())
            o.remove(key);
        else
            o[key] = v;
        return Json({Station(QStringLiteral("X")), o});
    };
    auto point = [&](const QString& inner, const QJsonValue& v) {
        QJsonObject p = Station()[QStringLiteral("point")].toObject();
        QJsonObject c = p[inner].toObject();
        c[QStringLiteral("x")] = v;
        p[inner] = c;
        return with(QStringLiteral("point"), p);
    };
    const QByteArray whole = Json({Station()});
    QTest::newRow("empty") << QByteArray() << "not valid JSON at line 1, column 1";
    QTest::newRow("truncated") << whole.left(whole.size() / 2) << "not valid JSON at line 1";
    QTest::newRow("second line") << QByteArray("[\n  {\"type\": tru}]")
                                 << "not valid JSON at line 2, column";
    QTest::newRow("object") << Json({}).replace("[]", "{}")
                            << "the file is not a JSON array of stations";
    QTest::newRow("element not object")
        << QByteArray("[" + Json({Station()}).mid(1).chopped(1) + ", 3]")
        << "element 1 must be an object, not a number";
    QTest::newRow("type missing") << with("type", QJsonValue::Undefined)
                                  << "element 1: member \"type\" is missing";
    QTest::newRow("type unknown") << with("type", "s_NET")
                                  << "element 1: member \"type\" is \"s_NET\", not \"kiK_net\" or "
                                     "\"k_NET\"";
    QTest::newRow("code number") << with("code", 12)
                                 << "element 1: member \"code\" must be a string, not a number";
    QTest::newRow("name number") << with("name", 1)
                                 << "element 1: member \"name\" must be a string";
    QTest::newRow("suspended text")
        << with("is_suspended", "no")
        << "element 1: member \"is_suspended\" must be a boolean, not a string";
    QTest::newRow("location missing")
        << with("location", QJsonValue::Undefined) << "element 1: member \"location\" is missing";
    QTest::newRow("latitude text")
        << with("location", QJsonObject{{"latitude", "44.5"}, {"longitude", 142.0}})
        << "element 1: member \"location.latitude\" must be a number, not a string";
    QTest::newRow("point missing")
        << with("point", QJsonValue::Undefined) << "element 1: member \"point\" is missing";
    QTest::newRow("point array") << with("point", QJsonArray{1, 2})
                                 << "element 1: member \"point\" must be an object, not an array";
    QTest::newRow("x fraction")
        << point("center_point", 2.5)
        << "element 1: member \"point.center_point.x\" must be an integer, not 2.5";
    QTest::newRow("x too large") << point("offset", 3e9)
                                 << "element 1: member \"point.offset.x\" must be an integer";
    QTest::newRow("x null") << point("offset", QJsonValue::Null)
                            << "element 1: member \"point.offset.x\" must be a number, not null";
    QTest::newRow("offset missing")
        << with("point", QJsonObject{{"center_point", QJsonObject{{"x", 1}, {"y", 2}}}})
        << "element 1: member \"point.offset\" is missing";
}

void TstPublicTable::badFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString got = ParseError(bytes);
    QVERIFY2(got.startsWith(message), qPrintable(got));
}

void TstPublicTable::coordKeys_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("key");
    QTest::newRow("four decimals") << 44.5276 << 7 << "44.5276";
    QTest::newRow("longitude") << 142.8444 << 8 << "142.8444";
    QTest::newRow("short") << 139.5 << 8 << "139.5000";
    QTest::newRow("cut, not rounded") << 35.123456 << 7 << "35.1234";
    QTest::newRow("cut nines") << 35.99999 << 7 << "35.9999";
    QTest::newRow("whole degree") << 140.0 << 8 << "140.0000";
    QTest::newRow("no exponent") << 0.00001 << 7 << "0.00001";
}

void TstPublicTable::coordKeys() {
    QFETCH(double, value);
    QFETCH(int, width);
    QFETCH(QString, key);
    QCOMPARE(PublicCoordKey(value, width), key);
}

void TstPublicTable::fillNewObject() {
    QJsonObject o;
    TKDataRec s = Spot();
    FillPublicObject(o, s, QStringLiteral("HKD001"));
    const QJsonObject expected = QJsonDocument::fromJson(R"({"type": "k_NET", "code": "HKD001",
        "name": "札幌", "region": "北海道", "is_suspended": false,
        "location": {"latitude": 43.06, "longitude": 141.35},
        "point": {"center_point": {"x": 259, "y": 78}, "offset": {"x": 0, "y": -1}}})")
                                     .object();
    QCOMPARE(o, expected);
    // What is written reads back as the same pixel.
    const TPublicTable back = ParsePublicTable(WritePublicTable({o}));
    QCOMPARE(back.Points[0].X, 259);
    QCOMPARE(back.Points[0].OffY, -1);
    QCOMPARE(PublicCoordKey(back.Points[0].Longitude, 8), s.SKeido);

    // A spot that is switched off has no pixel; a suspended one is marked so.
    s.Enabled = false;
    s.Active = false;
    FillPublicObject(o, s, QStringLiteral("HKD001"));
    QVERIFY(o[QStringLiteral("point")].isNull());
    QCOMPARE(o[QStringLiteral("is_suspended")], QJsonValue(true));
    // The written file is UTF-8 without a byte-order mark.
    const QByteArray bytes = WritePublicTable({o});
    QVERIFY(bytes.startsWith('['));
    QVERIFY(bytes.contains("札幌"));
}

void TstPublicTable::fillKeepsOtherMembers() {
    QJsonObject o = QJsonDocument::fromJson(R"({"type": "k_NET", "code": "HKD001",
        "name": "old", "sort": 7, "extra": {"a": [1, 2]},
        "location": {"latitude": 43.060049, "longitude": 141.350012, "datum": "JGD2011"},
        "point": {"center_point": {"x": 1, "y": 2, "z": 0}, "offset": {"x": 0, "y": 0},
                  "note": "checked"}})")
                        .object();
    FillPublicObject(o, Spot(), QStringLiteral("HKD001"));
    QCOMPARE(o[QStringLiteral("sort")], QJsonValue(7));
    QCOMPARE(o[QStringLiteral("extra")].toObject()[QStringLiteral("a")],
             QJsonValue(QJsonArray{1, 2}));
    QCOMPARE(o[QStringLiteral("name")], QJsonValue(QStringLiteral("札幌")));
    const QJsonObject loc = o[QStringLiteral("location")].toObject();
    // The same place to the import's four decimals: the finer value stays.
    QCOMPARE(loc[QStringLiteral("latitude")], QJsonValue(43.060049));
    QCOMPARE(loc[QStringLiteral("longitude")], QJsonValue(141.350012));
    QCOMPARE(loc[QStringLiteral("datum")], QJsonValue(QStringLiteral("JGD2011")));
    const QJsonObject point = o[QStringLiteral("point")].toObject();
    QCOMPARE(point[QStringLiteral("note")], QJsonValue(QStringLiteral("checked")));
    QCOMPARE(point[QStringLiteral("center_point")].toObject(),
             (QJsonObject{{"x", 259}, {"y", 78}, {"z", 0}}));
    QCOMPARE(point[QStringLiteral("offset")].toObject(), (QJsonObject{{"x", 0}, {"y", -1}}));

    // Another place: the table's position replaces the file's.
    TKDataRec moved = Spot();
    moved.SIdo = QStringLiteral("43.0700");
    FillPublicObject(o, moved, QStringLiteral("HKD001"));
    QCOMPARE(o[QStringLiteral("location")].toObject()[QStringLiteral("latitude")],
             QJsonValue(43.07));
    QCOMPARE(o[QStringLiteral("location")].toObject()[QStringLiteral("datum")],
             QJsonValue(QStringLiteral("JGD2011")));
}

void TstPublicTable::applyPoint_data() {
    QTest::addColumn<bool>("hasPoint");
    QTest::addColumn<QList<int>>("file");     // x, y, offset x, offset y
    QTest::addColumn<QList<int>>("expected"); // XPos, YPos, OffX, OffY
    QTest::addColumn<bool>("enabled");
    QTest::newRow("pixel and offsets")
        << true << QList<int>{10, 20, -2, 2} << QList<int>{10, 20, -2, 2} << true;
    // The dot stays at x + offset; the offset keeps to the arrow pad's two pixels.
    QTest::newRow("large offsets")
        << true << QList<int>{10, 20, 5, -4} << QList<int>{13, 18, 2, -2} << true;
    QTest::newRow("no pixel") << false << QList<int>{0, 0, 0, 0} << QList<int>{259, 78, 0, -1}
                              << false;
}

void TstPublicTable::applyPoint() {
    QFETCH(bool, hasPoint);
    QFETCH(QList<int>, file);
    QFETCH(QList<int>, expected);
    QFETCH(bool, enabled);
    TKDataRec s = Spot();
    s.Enabled = !enabled;
    TPublicPoint p;
    p.HasPoint = hasPoint;
    p.X = file[0];
    p.Y = file[1];
    p.OffX = file[2];
    p.OffY = file[3];
    ApplyPublicPoint(s, p);
    QCOMPARE((QList<int>{s.XPos, s.YPos, s.OffX, s.OffY}), expected);
    QCOMPARE(s.Enabled, enabled);
}

QTEST_GUILESS_MAIN(TstPublicTable)
#include "tst_publictable.moc"
