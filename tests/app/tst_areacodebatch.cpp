#include "Recorder.h"
#include "model/TVarneloModel.h"
#include "TestDir.h"
#include "core/TextFile.h"

#include <QtTest>

namespace {
// What happened during a run, in order; consecutive 10 ms sleeps are counted together.
struct TLog {
    QStringList events;
    void Sleep() {
        if (!events.isEmpty() && events.last().startsWith("sleep ")) {
            events.last() = "sleep " + QString::number(events.last().mid(6).toInt() + 1);
            return;
        }
        events << "sleep 1";
    }
    int Lookups() const { return static_cast<int>(events.filter("lookup").size()); }
};

// The dialog's stand-in: answers from a script, logs what the batch asks.
class TScriptedLookup : public IAreaCodeLookup {
public:
    TScriptedLookup(TLog& log, std::function<bool(int, int32_t&, int32_t&)> answer)
        : m_log(log), m_answer(std::move(answer)) {}
    ~TScriptedLookup() override { m_log.events << "freed"; }
    void ShowLookup() override { m_log.events << "show"; }
    bool DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
               int32_t& prefCode) override {
        m_log.events << "lookup " + lon + " " + lat;
        return m_answer(++m_count, areaCode, prefCode);
    }

private:
    TLog& m_log;
    std::function<bool(int, int32_t&, int32_t&)> m_answer;
    int m_count = 0;
};

struct TBatch {
    TTestDir dir;
    TRecorder view;
    TLog log;
    std::unique_ptr<TVarneloModel> model;
    // Lookup n gives area code 100 + n and prefecture code 10 unless replaced.
    std::function<bool(int, int32_t&, int32_t&)> answer = [](int n, int32_t& a, int32_t& p) {
        a = 100 + n;
        p = 10;
        return true;
    };

    TBatch() {}
    TVarneloModel& Start(const QList<int32_t>& areaCodes) {
        model = std::make_unique<TVarneloModel>(view, dir.Path());
        model->Sleep = [this](int) { log.Sleep(); };
        model->MakeAreaCodeLookup = [this] {
            return std::make_unique<TScriptedLookup>(
                log, [this](int n, int32_t& a, int32_t& p) { return answer(n, a, p); });
        };
        model->Create();
        for (int i = 0; i < areaCodes.size(); ++i) {
            auto rec = std::make_unique<TKDataRec>();
            rec->Index = i;
            rec->AreaCode = areaCodes[i];
            rec->PrefCode = areaCodes[i] == 0 ? 0 : 91;
            rec->SKeido = "139." + QString::number(i) + "000";
            rec->SIdo = "35." + QString::number(i) + "000";
            model->KDataList.Add(std::move(rec));
        }
        model->NoneAreaCodeCount = CountNoneAreaCode(model->KDataList);
        view.Reset();
        return *model;
    }
};

QString Lookup(int i) {
    const QString d = QString::number(i);
    return "lookup 139." + d + "000 35." + d + "000";
}
} // namespace

class TstAreaCodeBatch : public QObject {
    Q_OBJECT
private slots:
    void sevenLookupsArePaced();
    void stopDuringAWaitKeepsTheLearntList();
    void stopRequestOfAnEarlierRunIsCleared();
    void uncodedAddressIsLearntAsZero();
    void nothingToLookUp_data();
    void nothingToLookUp();
    void busyOrEmptyDoesNothing();
    void failedLookupEndsTheRun();
    void failedWriteKeepsTheOldFile();
};

void TstAreaCodeBatch::sevenLookupsArePaced() {
    TBatch b;
    b.dir.Write("NewCodeList.dat", "461,46,136.1151,34.7677\r\n");
    // Spots 1 (-1) and 4 (coded) are passed over without a wait.
    TVarneloModel& m = b.Start({0, -1, 0, 0, 357, 0, 0, 0, 0});
    m.Button9Click();
    QCOMPARE(b.log.events,
             (QStringList{"show", "sleep 501", Lookup(0), "sleep 121", Lookup(2), "sleep 121",
                          Lookup(3), "sleep 121", Lookup(5), "sleep 121", Lookup(6), "sleep 121",
                          Lookup(7), "sleep 2122", Lookup(8), "sleep 121", "freed"}));
    QCOMPARE(m.KDataList[0]->AreaCode, 101);
    QCOMPARE(m.KDataList[1]->AreaCode, -1);
    QCOMPARE(m.KDataList[8]->AreaCode, 107);
    QCOMPARE(m.KDataList[8]->PrefCode, 10);
    QCOMPARE(b.dir.Read("NewCodeList.dat"),
             QByteArray("461,46,136.1151,34.7677\r\n101,10,139.0000,35.0000\r\n"
                        "102,10,139.2000,35.2000\r\n103,10,139.3000,35.3000\r\n"
                        "104,10,139.5000,35.5000\r\n105,10,139.6000,35.6000\r\n"
                        "106,10,139.7000,35.7000\r\n107,10,139.8000,35.8000\r\n"));
    QCOMPARE(b.view.StatusTexts, QStringList{"(残り: 0)"});
    QCOMPARE(m.NoneAreaCodeCount, 0);
    QVERIFY(!b.view.Enabled(TFormButton::AreaCode));
    QVERIFY(!b.view.Enabled(TFormButton::Stop));
    QVERIFY(b.view.ButtonCalls.contains({TFormButton::Stop, true}));
    QVERIFY(m.FDirty);
    QVERIFY(!m.FProcessing);
    QCOMPARE(b.view.Repaints, 1);
    QCOMPARE(b.view.Errors, QStringList{});
}

void TstAreaCodeBatch::stopDuringAWaitKeepsTheLearntList() {
    TBatch b;
    const QByteArray learnt = "461,46,136.1151,34.7677\r\n";
    b.dir.Write("NewCodeList.dat", learnt);
    TVarneloModel& m = b.Start({0, 0, 0});
    m.FStop = true; // left from an earlier run: cleared when a run starts
    // "中止" is pressed in the 1.2 s wait after the first lookup.
    b.view.OnEvents = [&](int pump) {
        if (pump == 501 + 50)
            m.Button13Click();
    };
    m.Button9Click();
    QCOMPARE(b.log.events, (QStringList{"show", "sleep 501", Lookup(0), "sleep 50", "freed"}));
    QCOMPARE(m.KDataList[0]->AreaCode, 101);
    QCOMPARE(m.KDataList[1]->AreaCode, 0);
    QCOMPARE(b.dir.Read("NewCodeList.dat"), learnt);
    QCOMPARE(b.view.StatusTexts, QStringList{});
    QCOMPARE(m.NoneAreaCodeCount, 3);
    QVERIFY(b.view.Enabled(TFormButton::AreaCode));
    QVERIFY(!b.view.Enabled(TFormButton::Stop));
    QCOMPARE(b.view.Repaints, 0);
    QVERIFY(!m.FProcessing);
    QVERIFY(m.FDirty);
}

void TstAreaCodeBatch::stopRequestOfAnEarlierRunIsCleared() {
    TBatch b;
    TVarneloModel& m = b.Start({0});
    b.view.OnEvents = [&](int pump) {
        if (pump == 10)
            m.Button13Click();
    };
    m.Button9Click();
    // Stopped in the first wait: that wait ends, then the first lookup's stop check.
    QCOMPARE(b.log.events, (QStringList{"show", "sleep 10", Lookup(0), "freed"}));
    QVERIFY(!b.dir.Exists("NewCodeList.dat"));
    b.log.events.clear();
    b.view.OnEvents = {};
    m.Button9Click();
    // The next run waits the full 5 seconds again; the spot has a code now.
    QCOMPARE(b.log.events, (QStringList{"show", "sleep 501", "freed"}));
}

void TstAreaCodeBatch::uncodedAddressIsLearntAsZero() {
    TBatch b;
    b.answer = [](int, int32_t& a, int32_t& p) {
        a = 0;
        p = 0;
        return true;
    };
    TVarneloModel& m = b.Start({0});
    m.Button9Click();
    QCOMPARE(b.dir.Read("NewCodeList.dat"), QByteArray("0,0,139.0000,35.0000\r\n"));
    QCOMPARE(b.view.StatusTexts, QStringList{"(残り: 1)"});
    QVERIFY(b.view.Enabled(TFormButton::AreaCode));
    m.Button9Click();
    QCOMPARE(b.dir.Read("NewCodeList.dat"),
             QByteArray("0,0,139.0000,35.0000\r\n0,0,139.0000,35.0000\r\n"));
}

void TstAreaCodeBatch::nothingToLookUp_data() {
    QTest::addColumn<bool>("withFile");
    QTest::newRow("learnt list") << true;
    QTest::newRow("no learnt list") << false;
}

void TstAreaCodeBatch::nothingToLookUp() {
    QFETCH(bool, withFile);
    TBatch b;
    if (withFile)
        b.dir.Write("NewCodeList.dat", "461,46,136.1151,34.7677\n357,91,139.4793,34.0745");
    TVarneloModel& m = b.Start({-1, 357});
    m.Button9Click();
    QCOMPARE(b.log.Lookups(), 0);
    QCOMPARE(b.dir.Exists("NewCodeList.dat"), withFile);
    if (withFile) // written back whole, in the file format
        QCOMPARE(b.dir.Read("NewCodeList.dat"),
                 QByteArray("461,46,136.1151,34.7677\r\n357,91,139.4793,34.0745\r\n"));
    QCOMPARE(b.view.StatusTexts, QStringList{"(残り: 0)"});
    QVERIFY(!b.view.ButtonCalls.contains({TFormButton::AreaCode, true}));
}

void TstAreaCodeBatch::busyOrEmptyDoesNothing() {
    TBatch b;
    TVarneloModel& m = b.Start({0});
    m.FProcessing = true;
    m.Button9Click();
    QCOMPARE(b.log.events, QStringList{});
    QVERIFY(m.FProcessing);
    TBatch empty;
    TVarneloModel& e = empty.Start({});
    e.Button9Click();
    QCOMPARE(empty.log.events, QStringList{});
}

void TstAreaCodeBatch::failedLookupEndsTheRun() {
    TBatch b;
    b.answer = [](int n, int32_t& a, int32_t& p) {
        a = p = 5;
        return n < 2;
    };
    TVarneloModel& m = b.Start({0, 0, 0});
    m.Button9Click();
    QCOMPARE(b.log.Lookups(), 2);
    QVERIFY(!b.dir.Exists("NewCodeList.dat"));
    QCOMPARE(b.view.StatusTexts, QStringList{});
    QCOMPARE(b.view.Repaints, 0);
    QVERIFY(b.view.Enabled(TFormButton::AreaCode));
    QVERIFY(b.log.events.endsWith("freed"));
}

void TstAreaCodeBatch::failedWriteKeepsTheOldFile() {
    TBatch b;
    const QByteArray learnt = "461,46,136.1151,34.7677\r\n";
    b.dir.Write("NewCodeList.dat", learnt);
    TVarneloModel& m = b.Start({0});
    TextFileFaults::Inject = [](TextFileFaults::Stage s, const QString&) {
        return s == TextFileFaults::Stage::Rename;
    };
    m.Button9Click();
    TextFileFaults::Inject = {};
    QCOMPARE(b.dir.Read("NewCodeList.dat"), learnt);
    QCOMPARE(b.view.Errors.size(), 1);
    QVERIFY(b.view.Errors[0].startsWith("TVarneloForm.Button9Click: "));
    // An error ends the run with a redraw.
    QCOMPARE(b.view.Repaints, 1);
    QVERIFY(!m.FProcessing);
    QVERIFY(!b.view.Enabled(TFormButton::Stop));
}

QTEST_GUILESS_MAIN(TstAreaCodeBatch)
#include "tst_areacodebatch.moc"
