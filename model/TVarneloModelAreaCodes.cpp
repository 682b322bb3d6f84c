// The batch area-code assignment of the window model.

#include "model/TVarneloModel.h"

#include "core/CodeList.h"
#include "core/Convert.h"
#include "core/Errors.h"
#include "core/TextFile.h"
#include "model/TAreaCodeRun.h"

#include <QScopedValueRollback>

#include <optional>

// ---- batch area-code assignment ----

std::unique_ptr<IAreaCodeLookup> TVarneloModel::MakeAreaCodeLookup() const {
    if (!m_makeAreaCodeLookup)
        throw EVarnelo(QStringLiteral("住所検索のダイアログにはウィンドウシステムが必要です"));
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
    TAreaCodeRun run;
    bool completed = false;
    bool redraw = true;
    const QString learntFile = AppFile(QStringLiteral("NewCodeList.dat"));
    try {
        OpenAreaCodeLookup(dialog, learntFile);
        run.Geocoder = dialog->GeocoderAddress();
        completed = LookUpAreaCodes(*dialog, run);
        redraw = completed;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Button9Click: "), e);
        redraw = true;
    }
    // Every run, ended early or not, keeps what it learnt and shows what is left.
    try {
        if (completed || !run.Learnt().empty())
            UpdateLearntCodeList(learntFile, run.Learnt());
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
    m_areaCodeFailures = run.Failed();
    // A stop is answered even when it came before the first lookup ended.
    if (run.Lookups() > 0 || m_stop) {
        m_view.SetStatusLine(run.StatusLine(m_stop));
        m_view.ShowMessage(run.Message(m_stop));
    } else {
        m_view.SetStatusLine(QStringLiteral("地域コード: 調べた観測点はありません (残り: %1)")
                                 .arg(m_table.NoneAreaCodeCount()));
    }
    m_view.RefreshList();
    if (redraw)
        RedrawMap(true);
}

void TVarneloModel::OpenAreaCodeLookup(std::unique_ptr<IAreaCodeLookup>& dialog,
                                       const QString& learntFile) {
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
    // The learnt list is read before the first lookup, so that a file that cannot be read
    // or replaced ends the run before it looks anything up. The rows found are merged into
    // the file as it is at the end, under its lock (UpdateLearntCodeList).
    WriteTarget(learntFile);
    if (IsFile(learntFile))
        ReadTextFile(learntFile);
}

bool TVarneloModel::LookUpAreaCodes(IAreaCodeLookup& dialog, TAreaCodeRun& run) {
    // A pause between lookups, counted down in the dialog.
    auto pause = [&](int ms) {
        int step = 0, shown = -1;
        WaitWithMessages(ms, [&] {
            const int left = (ms - 10 * ++step + 999) / 1000;
            if (left != shown)
                dialog.ShowPause(shown = left);
            return false;
        });
        dialog.ShowPause(0);
    };
    const int total = CountNoneAreaCode(m_table.Spots());
    int visited = 0;
    int n = 0;
    for (auto* rec : m_table.Records()) {
        if (rec->AreaCode != 0)
            continue;
        // A stop while the page loaded ends the run before its first lookup.
        if (m_stop)
            return false;
        const QString name = StationName(*rec);
        dialog.ShowStation(++visited, total, name, rec->Prefecture);
        if (!dialog.DoNow(rec->SKeido, rec->SIdo, rec->AreaCode, rec->PrefCode))
            return false;
        const TLookupOutcome outcome = dialog.LastOutcome();
        const bool tooManyFailures = run.Count(outcome, *rec, name);
        if (outcome.Kind == TLookupOutcome::loFound) {
            m_history.MarkChanged();
            m_table.SetNoneAreaCodeCount(CountNoneAreaCode(m_table.Spots()));
            ShowNoneAreaCodeCount();
        }
        if (tooManyFailures || m_stop)
            return false;
        pause(1200);
        if (m_stop)
            return false;
        if (++n == 6) {
            pause(20000);
            n = 0;
        }
        if (m_stop)
            return false;
    }
    return true;
}
