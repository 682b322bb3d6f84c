/*
 * Runs the model's area code batch from start to end without a real dialog or real waits, and
 * checks what it learns, writes, shows and enables. TBatch holds the set-up: Start builds a model
 * over a test folder, hooks its sleep and its dialog maker, and adds the spots. AssignAreaCodes
 * then drives a TScriptedLookup, which takes its answers from a function and writes into the
 * shared TLog, so the order and length of the waits can be compared as text. Hooks on the view's
 * event pump stand for the operator stopping the run at an exact moment.
 */
#include "FailingFileWriter.h"
#include "ModelFixture.h"
#include "PosixStandIns.h"
#include "Recorder.h"
#include "Spots.h"
#include "TestDir.h"
#include "core/TextFile.h"
#include "model/TVarneloModel.h"

#include <QtTest>

namespace {
// What happened during a run, in order; consecutive 10 ms sleeps are counted together.
struct TLog {
    QStringList events;
    void Sleep() {
        if (!events.isEmpty() && events.last().startsWith("sleep ")) {
            // Adds to a running count, so "sleep 9" becomes "sleep 10"; mid(6) skips the word and
            // its space.
            events.last() = "sleep " + QString::number(events.last().mid(6).toInt() + 1);
            return;
        }
        events << "sleep 1";
    }
    int Lookups() const { return static_cast<int>(events.filter("lookup").size()); }
    QStringList stations;
    QList<int> pauses;
};

// The dialog's stand-in: answers from a script, logs what the batch asks. As the dialog, it
// sets the codes only when the answer is "found".
using TAnswer = std::function<bool(int, int32_t&, int32_t&, TLookupOutcome&)>;
class TScriptedLookup : public IAreaCodeLookup {
public:
    TScriptedLookup(TLog& log, TAnswer answer, std::function<bool()> ready)
        : m_log(log), m_answer(std::move(answer)), m_ready(std::move(ready)) {}
    ~TScriptedLookup() override { m_log.events << "freed"; }
    void ShowLookup() override { m_log.events << "show"; }
    // Without a ready function the page never counts as ready, so the run sits out its whole first
    // wait.
    bool Ready() const override { return m_ready && m_ready(); }
    bool DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
               int32_t& prefCode) override {
        m_log.events << "lookup " + lon + " " + lat;
        // The answer works on copies, so whatever a script writes into them stays here unless the
        // outcome is loFound.
        int32_t a = areaCode, p = prefCode;
        m_last = {};
        // The count goes up before the call, so the first lookup is n = 1. False means the lookup
        // itself broke off, which is not the same as an outcome of loFailed.
        if (!m_answer(++m_count, a, p, m_last))
            return false;
        if (m_last.Kind == TLookupOutcome::loFound) {
            areaCode = a;
            prefCode = p;
        }
        return true;
    }
    TLookupOutcome LastOutcome() const override { return m_last; }
    QString GeocoderAddress() const override { return "http://127.0.0.1:9/geocoder"; }
    void ShowStation(int n, int count, const QString& name, const QString&) override {
        m_log.stations << QString("%1/%2 %3").arg(n).arg(count).arg(name);
    }
    void ShowPause(int seconds) override { m_log.pauses << seconds; }

private:
    TLog& m_log;
    TAnswer m_answer;
    std::function<bool()> m_ready;
    TLookupOutcome m_last;
    // Belongs to one dialog; each run makes a new one, so a script starts again at its first
    // answer.
    int m_count = 0;
};

struct TBatch {
    TTestDir dir;
    TRecorder view;
    TLog log;
    // Declared after log, and so destroyed before it: the sleep hook and the dialog both write
    // there.
    std::unique_ptr<TVarneloModel> model;
    // Owned by the model; valid only from the making of the dialog until the run frees it.
    IAreaCodeLookup* dialog = nullptr;
    // Lookup n gives area code 100 + n and prefecture code 10 unless replaced.
    TAnswer answer = [](int n, int32_t& a, int32_t& p, TLookupOutcome&) {
        // The outcome is left as DoNow reset it; the codes still arrive, so a default
        // TLookupOutcome counts as loFound.
        a = 100 + n;
        p = 10;
        return true;
    };
    std::function<bool()> ready;

    TBatch() {}
    // `uncodedPref`: the prefecture code of the spots without an area code.
    TVarneloModel& Start(const QList<int32_t>& areaCodes, int32_t uncodedPref = 0) {
        model = std::make_unique<TVarneloModel>(view, dir.Path());
        model->SetSleep([this](int) { log.Sleep(); });
        model->SetAreaCodeLookupMaker([this] {
            // Both lambdas look up answer and ready when called, so a test may replace either
            // after Start.
            auto d = std::make_unique<TScriptedLookup>(
                log,
                [this](int n, int32_t& a, int32_t& p, TLookupOutcome& o) {
                    return answer(n, a, p, o);
                },
                [this] { return ready && ready(); });
            dialog = d.get();
            return d;
        });
        model->Create();
        for (int i = 0; i < areaCodes.size(); ++i) {
            // The name and both coordinates carry the index: spot 3 is S3 at 139.3000, 35.3000,
            // the values Lookup(3) expects. Up to index 9 this gives four decimals.
            AddSpot(*model, {.Name = "S" + QString::number(i),
                             .AreaCode = areaCodes[i],
                             .PrefCode = areaCodes[i] == 0 ? uncodedPref : 91,
                             .SKeido = "139." + QString::number(i) + "000",
                             .SIdo = "35." + QString::number(i) + "000"});
        }
        // Gives the model its starting count; each code found lowers it by one in the status text.
        model->SetTableCounts(false, CountNoneAreaCode(model->Table().Spots()));
        view.Reset();
        return *model;
    }
};

// Answers by letter, one per lookup: f found (area 100 + n), n not found, e failed, t timed out.
TAnswer Script(const QString& letters) {
    // Lookup n reads letter n - 1, so a script needs a letter for each lookup that the run makes.
    return [letters](int n, int32_t& a, int32_t& p, TLookupOutcome& o) {
        switch (letters.at(n - 1).toLatin1()) {
        case 'f':
            a = 100 + n;
            p = 10;
            o = {TLookupOutcome::loFound, "東京都"};
            break;
        case 'n':
            // These zeros do not reach the spot, because DoNow copies codes for loFound alone.
            a = p = 0;
            o = {TLookupOutcome::loNotFound, "no address"};
            break;
        case 'e':
            o = {TLookupOutcome::loFailed, "HTTP 500"};
            break;
        default:
            o = {TLookupOutcome::loTimedOut, "時間切れ: 20 秒以内に応答がありません"};
            break;
        }
        return true;
    };
}

QString Lookup(int i) {
    // Has to match the text DoNow logs for spot i of Start.
    const QString d = QString::number(i);
    return "lookup 139." + d + "000 35." + d + "000";
}
} // namespace

// Qt Test runs the private slots as tests in the order declared; a slot ending in _data runs
// before its namesake and supplies the rows.
class TstAreaCodeBatch : public QObject {
    Q_OBJECT
private slots:
    void sevenLookupsArePaced();
    void stopKeepsWhatWasLearnt();
    void dialogAsksToStop();
    void readyPageStartsAtOnce();
    void stopRequestOfAnEarlierRunIsCleared();
    void uncodedAddressIsNotLearnt();
    void failuresAreCounted_data();
    void failuresAreCounted();
    void nothingToLookUp_data();
    void nothingToLookUp();
    void busyOrEmptyDoesNothing();
    void failedLookupEndsTheRun();
    void failedWriteKeepsTheOldFile();
    void learntListThatCannotBeReadStopsFirst_data();
    void learntListThatCannotBeReadStopsFirst();
};

void TstAreaCodeBatch::sevenLookupsArePaced() {
    TBatch b;
    b.dir.Write("NewCodeList.dat", "461,46,136.1151,34.7677\r\n");
    // Spots 1 (-1) and 4 (coded) are passed over without a wait.
    TVarneloModel& m = b.Start({0, -1, 0, 0, 357, 0, 0, 0, 0});
    m.AssignAreaCodes();
    // A wait takes one 10 ms sleep more than its length: 5 s for the page is 501, 1.2 s after a
    // lookup is 121. After the sixth lookup a 20 s pause joins the usual one without an event
    // between them, so the log merges them: 121 + 2001 = 2122.
    QCOMPARE(b.log.events,
             (QStringList{"show", "sleep 501", Lookup(0), "sleep 121", Lookup(2), "sleep 121",
                          Lookup(3), "sleep 121", Lookup(5), "sleep 121", Lookup(6), "sleep 121",
                          Lookup(7), "sleep 2122", Lookup(8), "sleep 121", "freed"}));
    QCOMPARE(m.Table()[0]->AreaCode, 101);
    QCOMPARE(m.Table()[1]->AreaCode, -1);
    QCOMPARE(m.Table()[8]->AreaCode, 107);
    QCOMPARE(m.Table()[8]->PrefCode, 10);
    QCOMPARE(b.dir.Read("NewCodeList.dat"),
             QByteArray("461,46,136.1151,34.7677\r\n101,10,139.0000,35.0000\r\n"
                        "102,10,139.2000,35.2000\r\n103,10,139.3000,35.3000\r\n"
                        "104,10,139.5000,35.5000\r\n105,10,139.6000,35.6000\r\n"
                        "106,10,139.7000,35.7000\r\n107,10,139.8000,35.8000\r\n"));
    // The count goes down with each code found, and is shown again at the end.
    QCOMPARE(b.view.StatusTexts, (QStringList{"(残り: 6)", "(残り: 5)", "(残り: 4)", "(残り: 3)",
                                              "(残り: 2)", "(残り: 1)", "(残り: 0)", "(残り: 0)"}));
    QCOMPARE(b.log.stations,
             (QStringList{"1/7 S0", "2/7 S2", "3/7 S3", "4/7 S5", "5/7 S6", "6/7 S7", "7/7 S8"}));
    // Each pause counts down its seconds in the dialog.
    QCOMPARE(b.log.pauses.mid(0, 4), (QList<int>{2, 1, 0, 0}));
    QVERIFY(b.log.pauses.contains(20));
    QCOMPARE(b.view.Messages, QStringList{"地域コード: 見つかった 7、見つからない 0、失敗 0"});
    QCOMPARE(m.Table().NoneAreaCodeCount(), 0);
    QCOMPARE(m.AreaCodeLookupFailures(), 0);
    // No uncoded spot is left, so the button stays off; after a stopped run it comes back on.
    QVERIFY(!b.view.Enabled(TFormButton::AreaCode));
    QVERIFY(!b.view.Enabled(TFormButton::Stop));
    QVERIFY(b.view.ButtonCalls.contains({TFormButton::Stop, true}));
    QVERIFY(m.FDirty());
    QVERIFY(!m.FProcessing());
    QCOMPARE(b.view.Repaints, 1);
    QCOMPARE(b.view.Errors, QStringList{});
    // The batch is one undo step of its own, whichever front end ran it.
    QCOMPARE(m.UndoStack().count(), 1);
    QCOMPARE(m.UndoStack().text(0), QString("地域コード"));
    m.Undo();
    QCOMPARE(m.Table()[0]->AreaCode, 0);
    QCOMPARE(m.Table()[8]->AreaCode, 0);
    // One undo takes back all seven codes and the count with them.
    QCOMPARE(m.Table().NoneAreaCodeCount(), 7);
}

void TstAreaCodeBatch::stopKeepsWhatWasLearnt() {
    TBatch b;
    const QByteArray learnt = "461,46,136.1151,34.7677\r\n";
    b.dir.Write("NewCodeList.dat", learnt);
    TVarneloModel& m = b.Start({0, 0, 0});
    m.RequestStop(); // left from an earlier run: cleared when a run starts
    // "中止" is pressed in the 1.2 s wait after the first lookup.
    b.view.OnEvents = [&](int pump) {
        // Each sleep pumps events once: 501 pumps for the page and 50 in the pause, hence "sleep
        // 50" in the log.
        if (pump == 501 + 50)
            m.RequestStop();
    };
    m.AssignAreaCodes();
    QCOMPARE(b.log.events, (QStringList{"show", "sleep 501", Lookup(0), "sleep 50", "freed"}));
    QCOMPARE(m.Table()[0]->AreaCode, 101);
    QCOMPARE(m.Table()[1]->AreaCode, 0);
    // The stopped run keeps its code in the learnt list, and counts again.
    QCOMPARE(b.dir.Read("NewCodeList.dat"), learnt + "101,10,139.0000,35.0000\r\n");
    QCOMPARE(b.view.StatusTexts, (QStringList{"(残り: 2)", "(残り: 2)"}));
    QCOMPARE(m.Table().NoneAreaCodeCount(), 2);
    QCOMPARE(b.view.Messages,
             QStringList{"地域コード: 見つかった 1、見つからない 0、失敗 0。中止しました"});
    QVERIFY(b.view.Enabled(TFormButton::AreaCode));
    QVERIFY(!b.view.Enabled(TFormButton::Stop));
    // A stopped run asks for no repaint, while a finished one asks for one.
    QCOMPARE(b.view.Repaints, 0);
    QVERIFY(!m.FProcessing());
    QVERIFY(m.FDirty());
}

void TstAreaCodeBatch::stopRequestOfAnEarlierRunIsCleared() {
    TBatch b;
    TVarneloModel& m = b.Start({0});
    b.view.OnEvents = [&](int pump) {
        if (pump == 10)
            m.RequestStop();
    };
    m.AssignAreaCodes();
    // Stopped while the page loads: that wait ends, and no lookup runs.
    QCOMPARE(b.log.events, (QStringList{"show", "sleep 10", "freed"}));
    // No code was found and no file existed, so none is made.
    QVERIFY(!b.dir.Exists("NewCodeList.dat"));
    QCOMPARE(b.view.Messages,
             QStringList{"地域コード: 見つかった 0、見つからない 0、失敗 0。中止しました"});
    b.log.events.clear();
    b.view.OnEvents = {};
    m.AssignAreaCodes();
    // The next run waits the full 5 seconds again, and looks the spot up.
    QCOMPARE(b.log.events, (QStringList{"show", "sleep 501", Lookup(0), "sleep 121", "freed"}));
    QCOMPARE(b.dir.Read("NewCodeList.dat"), QByteArray("101,10,139.0000,35.0000\r\n"));
}

void TstAreaCodeBatch::uncodedAddressIsNotLearnt() {
    TBatch b;
    b.answer = Script("nn");
    const QByteArray learnt = "0,0,139.0000,35.0000\r\n";
    // The list already holds a line with codes 0,0 for the position of spot 0. It must neither
    // keep the spot from being looked up nor be doubled.
    b.dir.Write("NewCodeList.dat", learnt);
    TVarneloModel& m = b.Start({0}, 46);
    m.AssignAreaCodes();
    // The spot keeps both codes, nothing is learnt, and the old file stays as it was.
    QCOMPARE(m.Table()[0]->AreaCode, 0);
    QCOMPARE(m.Table()[0]->PrefCode, 46);
    QVERIFY(!m.FDirty());
    QCOMPARE(b.dir.Read("NewCodeList.dat"), learnt);
    // A miss does not update the count, so only the text at the end appears.
    QCOMPARE(b.view.StatusTexts, QStringList{"(残り: 1)"});
    QCOMPARE(m.AreaCodeLookupFailures(), 0);
    QVERIFY(b.view.Enabled(TFormButton::AreaCode));
    m.AssignAreaCodes();
    // One lookup per run: a spot without a code is asked about again each time.
    QCOMPARE(b.log.Lookups(), 2);
    QCOMPARE(b.dir.Read("NewCodeList.dat"), learnt);
}

void TstAreaCodeBatch::failuresAreCounted_data() {
    QTest::addColumn<QString>("answers");
    QTest::addColumn<int>("lookups");
    QTest::addColumn<int>("failures");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("learnt");
    const QString geocoder = "ジオコーダー http://127.0.0.1:9/geocoder: ";
    // The timeout counts as a failure like the errors. The fourth letter would find a code, so a
    // run that goes on too long shows up.
    QTest::newRow("three in a row stop the run")
        << "eetf" << 3 << 3
        << "地域コード: 見つかった 0、見つからない 0、失敗 3。3 回続けて失敗したので中止しました "
           "(" +
               geocoder + "時間切れ: 20 秒以内に応答がありません)\n失敗した観測点 (3): S0、S1、S2"
        << QByteArray();
    // Two failures, a find, two failures: four in all but never three in a row. The find is lookup
    // 3, hence 103.
    QTest::newRow("a code found breaks the row")
        << "eefee" << 5 << 4
        << "地域コード: 見つかった 1、見つからない 0、失敗 4。最後の失敗: " + geocoder +
               "HTTP 500\n失敗した観測点 (4): S0、S1、S3、S4"
        << QByteArray("103,10,139.2000,35.2000\r\n");
    // Three misses in a row do not end the run, and they are counted apart from the one failure.
    QTest::newRow("no address is no failure")
        << "nnnen" << 5 << 1
        << "地域コード: 見つかった 0、見つからない 4、失敗 1。最後の失敗: " + geocoder +
               "HTTP 500\n見つからない観測点 (4): S0、S1、S2、S4\n失敗した観測点 (1): S3"
        << QByteArray();
}

void TstAreaCodeBatch::failuresAreCounted() {
    QFETCH(QString, answers);
    QFETCH(int, lookups);
    QFETCH(int, failures);
    QFETCH(QString, message);
    QFETCH(QByteArray, learnt);
    TBatch b;
    b.answer = Script(answers);
    TVarneloModel& m = b.Start({0, 0, 0, 0, 0}, 46);
    m.AssignAreaCodes();
    QCOMPARE(b.log.Lookups(), lookups);
    QCOMPARE(m.AreaCodeLookupFailures(), failures);
    // Told once, at the end, as a notice: the codes found are good all the same.
    QCOMPARE(b.view.Messages, QStringList{message});
    QCOMPARE(b.view.Errors, QStringList{});
    QCOMPARE(b.dir.Exists("NewCodeList.dat"), !learnt.isEmpty());
    if (!learnt.isEmpty())
        QCOMPARE(b.dir.Read("NewCodeList.dat"), learnt);
    for (int i = 0; i < 5; ++i) {
        // The size check comes before answers[i], as "eetf" has four letters for five spots; i <
        // lookups leaves out its "f", which the run does not reach.
        const bool found = i < answers.size() && i < lookups && answers[i] == 'f';
        QCOMPARE(m.Table()[i]->AreaCode, found ? 101 + i : 0);
        QCOMPARE(m.Table()[i]->PrefCode, found ? 10 : 46);
    }
    QVERIFY(b.view.Enabled(TFormButton::AreaCode));
    QVERIFY(!m.FProcessing());
}

void TstAreaCodeBatch::nothingToLookUp_data() {
    QTest::addColumn<bool>("withFile");
    QTest::newRow("learnt list") << true;
    QTest::newRow("no learnt list") << false;
}

void TstAreaCodeBatch::nothingToLookUp() {
    QFETCH(bool, withFile);
    TBatch b;
    // Bare line feeds and no last line end, so the rewrite with CRLF can be seen.
    if (withFile)
        b.dir.Write("NewCodeList.dat", "461,46,136.1151,34.7677\n357,91,139.4793,34.0745");
    // Neither -1 nor 357 asks for a lookup, so the remaining count is 0 from the start.
    TVarneloModel& m = b.Start({-1, 357});
    m.AssignAreaCodes();
    QCOMPARE(b.log.Lookups(), 0);
    QCOMPARE(b.dir.Exists("NewCodeList.dat"), withFile);
    if (withFile) // written back whole, in the file format
        QCOMPARE(b.dir.Read("NewCodeList.dat"),
                 QByteArray("461,46,136.1151,34.7677\r\n357,91,139.4793,34.0745\r\n"));
    QCOMPARE(b.view.StatusTexts, QStringList{"(残り: 0)"});
    // The status line says the run is over, not what came before it.
    QCOMPARE(b.view.StatusLines.last(),
             QStringLiteral("地域コード: 調べた観測点はありません (残り: 0)"));
    QVERIFY(!b.view.ButtonCalls.contains({TFormButton::AreaCode, true}));
}

void TstAreaCodeBatch::busyOrEmptyDoesNothing() {
    TBatch b;
    TVarneloModel& m = b.Start({0});
    // Inside another operation: nothing, and that one's flag stays.
    bool held = false;
    QVERIFY(m.RunOperation([&] {
        // The nested call has to return before it makes a dialog, or "show" would be in the log.
        m.AssignAreaCodes();
        held = m.FProcessing();
    }));
    QCOMPARE(b.log.events, QStringList{});
    QVERIFY(held);
    TBatch empty;
    TVarneloModel& e = empty.Start({});
    e.AssignAreaCodes();
    QCOMPARE(empty.log.events, QStringList{});
}

void TstAreaCodeBatch::failedLookupEndsTheRun() {
    TBatch b;
    // The first lookup succeeds with 5 and 5; the second returns false, which ends the run at
    // once, where outcomes of loFailed take three in a row.
    b.answer = [](int n, int32_t& a, int32_t& p, TLookupOutcome&) {
        a = p = 5;
        return n < 2;
    };
    TVarneloModel& m = b.Start({0, 0, 0});
    m.AssignAreaCodes();
    QCOMPARE(b.log.Lookups(), 2);
    // What the run found before is kept, and the count is shown again.
    QCOMPARE(b.dir.Read("NewCodeList.dat"), QByteArray("5,5,139.0000,35.0000\r\n"));
    QCOMPARE(m.Table()[1]->AreaCode, 0);
    QCOMPARE(b.view.StatusTexts, (QStringList{"(残り: 2)", "(残り: 2)"}));
    QCOMPARE(b.view.Repaints, 0);
    QVERIFY(b.view.Enabled(TFormButton::AreaCode));
    QVERIFY(b.log.events.endsWith("freed"));
}

void TstAreaCodeBatch::failedWriteKeepsTheOldFile() {
    TBatch b;
    const QByteArray learnt = "461,46,136.1151,34.7677\r\n";
    b.dir.Write("NewCodeList.dat", learnt);
    TVarneloModel& m = b.Start({0});
    {
        // Lives for the run alone; the checks after this block read the folder without it.
        TFailingFileWriter disk(TFailingFileWriter::TStep::Rename);
        m.AssignAreaCodes();
    }
    QCOMPARE(b.dir.Read("NewCodeList.dat"), learnt);
    QCOMPARE(b.view.Errors.size(), 1);
    QVERIFY(b.view.Errors[0].startsWith("TVarneloForm.Button9Click: "));
    // An error ends the run with a redraw.
    QCOMPARE(b.view.Repaints, 1);
    QVERIFY(!m.FProcessing());
    QVERIFY(!b.view.Enabled(TFormButton::Stop));
}

void TstAreaCodeBatch::learntListThatCannotBeReadStopsFirst_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("a folder") << "folder";
    // Nothing writes to the pipe, so a blocking open for reading would hang; the run has to refuse
    // the path before that.
    QTest::newRow("a pipe") << "pipe";
}

void TstAreaCodeBatch::learntListThatCannotBeReadStopsFirst() {
    // Found before the first lookup, not after the last one, when the lookups would be lost.
    QFETCH(QString, what);
    TBatch b;
    const QString path = b.dir.File("NewCodeList.dat");
    if (what == "folder")
        QVERIFY(QDir(b.dir.Path()).mkdir("NewCodeList.dat"));
    else if (!kPosixTraps)
        QSKIP("Windows has no named pipes in its file system");
    else
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    TVarneloModel& m = b.Start({0, 0});
    m.AssignAreaCodes();
    QCOMPARE(b.log.Lookups(), 0);
    QCOMPARE(b.view.Errors.size(), 1);
    QVERIFY2(b.view.Errors[0].startsWith("TVarneloForm.Button9Click: ") &&
                 b.view.Errors[0].contains(path),
             qPrintable(b.view.Errors[0]));
    QCOMPARE(m.Table()[0]->AreaCode, 0);
    QVERIFY(!m.FDirty());
    QCOMPARE(QFileInfo(path).isDir(), what == "folder");
    QVERIFY(!m.FProcessing());
    QVERIFY(!b.view.Enabled(TFormButton::Stop));
    QVERIFY(b.view.Enabled(TFormButton::AreaCode));
}

void TstAreaCodeBatch::dialogAsksToStop() {
    TBatch b;
    TVarneloModel& m = b.Start({0, 0});
    // The operator closes the dialog in the pause after the first lookup and answers Yes.
    b.view.OnEvents = [&](int pump) {
        // Thirty sleeps into that pause the run is still going, so dialog still points to a live
        // object.
        if (pump == 501 + 30)
            b.dialog->StopRequested();
    };
    m.AssignAreaCodes();
    // The request stays set after the run; clearing it is left to the start of the next one.
    QVERIFY(m.FStop());
    QCOMPARE(b.log.Lookups(), 1);
    QVERIFY(b.log.events.endsWith("freed"));
}

void TstAreaCodeBatch::readyPageStartsAtOnce() {
    TBatch b;
    TVarneloModel& m = b.Start({0});
    // Set after Start, and true from pump 30 on: the page wait ends after 30 sleeps instead of
    // 501.
    b.ready = [&] { return b.view.EventPumps >= 30; };
    m.AssignAreaCodes();
    QCOMPARE(b.log.events, (QStringList{"show", "sleep 30", Lookup(0), "sleep 121", "freed"}));
}

QTEST_GUILESS_MAIN(TstAreaCodeBatch)
#include "tst_areacodebatch.moc"
