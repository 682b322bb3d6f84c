// The batch area-code assignment of the window model.

#include "model/TVarneloModel.h"

#include "core/CodeList.h"
#include "core/Convert.h"
#include "core/Errors.h"
#include "core/TextFile.h"

#include <QScopedValueRollback>

#include <optional>

namespace {
// A run stops after this many failed lookups in a row: the geocoder is down or refuses us.
const int kFailuresInARow = 3;

// What a run did, for its end message.
struct TRunCounts {
    int Found = 0;
    int NotFound = 0;
    int Failed = 0;
    int FailedInARow = 0;
    TLookupOutcome LastFailure;
    // The stations that got no code, with why.
    QStringList NotFoundNames;
    QStringList FailedNames;
};

// The end message names at most this many stations of each kind.
const int kNamesShown = 10;

QString Names(const QString& caption, const QStringList& names) {
    if (names.isEmpty())
        return QString();
    QString text = QStringLiteral("\n%1 (%2): ").arg(caption).arg(names.size()) +
                   names.mid(0, kNamesShown).join(QStringLiteral("、"));
    if (names.size() > kNamesShown)
        text += QStringLiteral(" ほか %1 点").arg(names.size() - kNamesShown);
    return text;
}

QString FailureText(const QString& geocoder, const TLookupOutcome& o) {
    const QString where = geocoder.isEmpty() ? QStringLiteral("ジオコーダー")
                                             : QStringLiteral("ジオコーダー ") + geocoder;
    return where + QStringLiteral(": ") + o.Text;
}
} // namespace

// ---- batch area-code assignment ----

std::unique_ptr<IAreaCodeLookup> TVarneloModel::MakeAreaCodeLookup() const {
    if (!m_makeAreaCodeLookup)
        throw EVarnelo(QStringLiteral("The reverse-geocoding dialog needs a window system"));
    return m_makeAreaCodeLookup();
}

void TVarneloModel::RequestStop() {
    const bool first = !m_stop;
    m_stop = true;
    if (!m_lookup || !first)
        return;
    // The running lookup ends now, not when the page gives up.
    m_lookup->Stop();
    m_view.SetStatusLine(QStringLiteral("地域コード: 中止します。調べた分は残します"));
}

void TVarneloModel::AssignAreaCodes() {
    m_savedDuringRun = false;
    // The codes one batch assigns are one undo step.
    const bool step = RunUndoable(QStringLiteral("地域コード"), [this] { RunAreaCodeBatch(); });
    // A save in the middle wrote neither the state before the run nor the one after it.
    if (step && m_savedDuringRun)
        m_history.Stack().resetClean();
    m_savedDuringRun = false;
}

void TVarneloModel::RunAreaCodeBatch() {
    if (m_table.IsEmpty() || m_processing)
        return;
    // Released before the redraw below, as the batch is over by then.
    std::optional<QScopedValueRollback<bool>> processing(std::in_place, m_processing, true);
    m_stop = false;
    m_areaCodeFailures = 0;
    std::unique_ptr<IAreaCodeLookup> dialog;
    std::vector<TCodeRec> learnt;
    TRunCounts counts;
    bool completed = false;
    bool stoppedByFailures = false;
    bool redraw = true;
    QString geocoder;
    const QString learntFile = AppFile(QStringLiteral("NewCodeList.dat"));
    try {
        m_view.SetStatusLine(QStringLiteral("地域コード: %1 点を調べます (中止: Ctrl+.)")
                                 .arg(Grouped(CountNoneAreaCode(m_table.Spots()))));
        dialog = MakeAreaCodeLookup();
        m_lookup = dialog.get();
        ShowTableButtons();
        m_view.SetButtonEnabled(TFormButton::Trace100, false);
        m_view.AreaCodeRunChanged();
        dialog->StopRequested = [this] { RequestStop(); };
        // "中止" works from the first moment: the page takes a few seconds to load, and a
        // stop meanwhile ends the run before its first lookup.
        m_view.SetButtonEnabled(TFormButton::AreaCode, false);
        m_view.SetButtonEnabled(TFormButton::Stop, true);
        dialog->ShowLookup();
        // The page loads meanwhile; it says when it is ready.
        WaitWithMessages(5000, [&] { return dialog->Ready(); });
        geocoder = dialog->GeocoderAddress();
        // The learnt list is read before the first lookup, so that a file that cannot be read
        // or replaced ends the run before it looks anything up. The rows found are merged into
        // the file as it is at the end, under its lock (UpdateLearntCodeList).
        WriteTarget(learntFile);
        if (IsFile(learntFile))
            ReadTextFile(learntFile);
        // A pause between lookups, counted down in the dialog.
        auto pause = [&](int ms) {
            int step = 0, shown = -1;
            WaitWithMessages(ms, [&] {
                const int left = (ms - 10 * ++step + 999) / 1000;
                if (left != shown)
                    dialog->ShowPause(shown = left);
                return false;
            });
            dialog->ShowPause(0);
        };
        const int total = CountNoneAreaCode(m_table.Spots());
        int visited = 0;
        int n = 0;
        bool ended = false;
        for (auto* rec : m_table.Records()) {
            if (rec->AreaCode != 0)
                continue;
            // A stop while the page loaded ends the run before its first lookup.
            if (m_stop) {
                ended = true;
                break;
            }
            const QString name = StationName(*rec);
            dialog->ShowStation(++visited, total, name, rec->Prefecture);
            if (!dialog->DoNow(rec->SKeido, rec->SIdo, rec->AreaCode, rec->PrefCode)) {
                ended = true;
                break;
            }
            const TLookupOutcome outcome = dialog->LastOutcome();
            switch (outcome.Kind) {
            case TLookupOutcome::loFound:
                ++counts.Found;
                counts.FailedInARow = 0;
                learnt.push_back({rec->SKeido, rec->SIdo, rec->AreaCode, rec->PrefCode});
                m_dirty = true;
                m_table.SetNoneAreaCodeCount(CountNoneAreaCode(m_table.Spots()));
                ShowNoneAreaCodeCount();
                break;
            case TLookupOutcome::loNotFound:
                ++counts.NotFound;
                counts.FailedInARow = 0;
                counts.NotFoundNames << name;
                break;
            case TLookupOutcome::loFailed:
            case TLookupOutcome::loTimedOut:
                ++counts.Failed;
                ++counts.FailedInARow;
                counts.LastFailure = outcome;
                counts.FailedNames << name;
                break;
            }
            if (counts.FailedInARow >= kFailuresInARow) {
                stoppedByFailures = ended = true;
                break;
            }
            if (m_stop) {
                ended = true;
                break;
            }
            pause(1200);
            if (m_stop) {
                ended = true;
                break;
            }
            if (++n == 6) {
                pause(20000);
                n = 0;
            }
            if (m_stop) {
                ended = true;
                break;
            }
        }
        completed = !ended;
        redraw = completed;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Button9Click: "), e);
        redraw = true;
    }
    // Every run, ended early or not, keeps what it learnt and shows what is left.
    try {
        if (completed || !learnt.empty())
            UpdateLearntCodeList(learntFile, learnt);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Button9Click: "), e);
        redraw = true;
    }
    m_table.SetNoneAreaCodeCount(CountNoneAreaCode(m_table.Spots()));
    ShowNoneAreaCodeCount();
    m_view.SetButtonEnabled(TFormButton::AreaCode, m_table.NoneAreaCodeCount() > 0);
    m_view.SetButtonEnabled(TFormButton::Stop, false);
    m_lookup = nullptr;
    dialog.reset();
    processing.reset();
    ShowTableButtons();
    m_view.SetButtonEnabled(TFormButton::Trace100, !m_table.T100Proccessed());
    m_view.AreaCodeRunChanged();
    m_areaCodeFailures = counts.Failed;
    const int lookups = counts.Found + counts.NotFound + counts.Failed;
    // A stop is answered even when it came before the first lookup ended.
    if (lookups > 0 || m_stop) {
        QString text = QStringLiteral("地域コード: 見つかった %1、見つからない %2、失敗 %3")
                           .arg(counts.Found)
                           .arg(counts.NotFound)
                           .arg(counts.Failed);
        if (stoppedByFailures)
            text += QStringLiteral("。%1 回続けて失敗したので中止しました (%2)")
                        .arg(kFailuresInARow)
                        .arg(FailureText(geocoder, counts.LastFailure));
        else if (counts.Failed > 0)
            text += QStringLiteral("。最後の失敗: ") + FailureText(geocoder, counts.LastFailure);
        else if (m_stop)
            text += QStringLiteral("。中止しました");
        m_view.SetStatusLine(text);
        text += Names(QStringLiteral("見つからない観測点"), counts.NotFoundNames) +
                Names(QStringLiteral("失敗した観測点"), counts.FailedNames);
        m_view.ShowMessage(text);
    } else {
        m_view.SetStatusLine(QStringLiteral("地域コード: 調べた観測点はありません (残り: %1)")
                                 .arg(m_table.NoneAreaCodeCount()));
    }
    m_view.RefreshList();
    if (redraw)
        RedrawMap(true);
}
