// The table files of the window model: Kansokuten.dat and .tmp, Trace100, the public table.

#include "model/TVarneloModel.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/FileLock.h"
#include "core/ReviewMarksFile.h"
#include "core/SpotFiles.h"
#include "core/TableUpdate.h"
#include "core/TextFile.h"
#include "core/Trace100.h"
#include "model/ProgramDir.h"
#include "monitor/AutoFit.h"
#include "monitor/PublicStations.h"
#include "render/ReviewList.h"

#include <QFileInfo>
#include <QScopedValueRollback>

// Moves the station table between memory and its files: the data file, the work file, Trace100 and
// the public table. A save builds the bytes in memory, hands them to m_files and marks the history
// as saved once the write has succeeded. A load clears the history, reads the rows, moves them
// into the table and then restores the marks kept for that file. Operations that would collide
// test m_processing or ask Blocked, and hold m_processing through a rollback object while they
// work. Trace100 and the public table change rows in place, so they run inside RunUndoable.
QString TVarneloModel::Grouped(int64_t n) {
    return GroupedDigits(n);
}

// An empty result means that nothing is missing, and SaveData then saves without asking. The
// missing things are joined with "、": 3 stations without a code and no Trace100 give "不足:
// 地域コードのない観測点 3 点、Trace100 の取り込み".
QString TVarneloModel::IncompleteQuestion(int32_t noneAreaCodeCount, bool t100Processed) {
    QStringList missing;
    if (noneAreaCodeCount > 0)
        missing << QStringLiteral("地域コードのない観測点 %1 点").arg(Grouped(noneAreaCodeCount));
    if (!t100Processed)
        missing << QStringLiteral("Trace100 の取り込み");
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("データが不完全です。データを保存しますか？\n不足: ") +
           missing.join(QStringLiteral("、"));
}

// The outcome tells a refusal, a "no" from the user (Declined) and a failed write (Failed) apart.
// The checks come before the question, so nobody is asked about a table that would be refused
// anyway.
TOutcome TVarneloModel::SaveData() {
    const QString what = QStringLiteral("データ保存");
    // During an area-code run the codes found so far are saved.
    if (const TOutcome o = Blocked(true); o != TOutcome::Done)
        return Refuse(o, what);
    // With no table there is nothing to save, so nothing to ask either.
    if (m_table.IsEmpty())
        return Refuse(TOutcome::NoTable, what);
    if (const TOutcome o = TableWhole(); o != TOutcome::Done)
        return Refuse(o, what);
    // m_saving is up from before the question, while m_processing goes up only after the answer.
    // Both fall back on each return path below.
    QScopedValueRollback<bool> saving(m_saving, true);
    const QString question =
        IncompleteQuestion(m_table.NoneAreaCodeCount(), m_table.T100Proccessed());
    if (!question.isEmpty() && !m_view.AskYesNo(question)) {
        m_view.SetStatusLine(QStringLiteral("データ保存: 保存しませんでした"));
        return TOutcome::Declined;
    }
    // The rollback restores the value found here instead of setting false. During an area-code run
    // m_processing is already true, and it has to stay true for the run after this save ends.
    QScopedValueRollback<bool> guard(m_processing, true);
    // A value is the error text, and no value means success. On failure the history keeps its
    // unsaved state and the update report is left alone.
    if (const std::optional<QString> error = SaveTable(false)) {
        m_view.ShowError(QStringLiteral("TVarneloForm.Button2Click: ") + *error);
        m_view.SetStatusLine(QStringLiteral("データ保存: 保存できませんでした"));
        return TOutcome::Failed;
    }
    m_history.MarkSaved();
    // m_lookup is set only while an area-code run has its dialog, so this notes a save made in the
    // middle of the run. AssignAreaCodes reads the note after the run and takes the clean mark
    // back. The "or" keeps a note made by an earlier save of the same run.
    m_savedDuringRun = m_savedDuringRun || m_lookup;
    // The report describes the table beside it: a table that no update made has none.
    if (!UpdateReport())
        RemoveUpdateReport(QStringLiteral("TVarneloForm.Button2Click: "));
    WriteUpdateReport(
        QStringLiteral("TVarneloForm.Button2Click: "),
        QStringLiteral("Kansokuten.dat に %1 点を保存しました").arg(Grouped(m_table.Count())));
    return TOutcome::Done;
}

// Shared by LoadData and LoadTemp; true means that the table now holds the rows of the file. It
// refuses while a dot is edited, because the edit holds a pointer to one row and the load replaces
// the rows.
bool TVarneloModel::LoadSpotFile(const QString& fileName, const QString& missingMessage,
                                 const QString& errorPrefix, bool skipHeader) {
    if (m_dotEditing)
        return false;
    // The undo steps belong to the rows about to be replaced. They go before the read, so a load
    // that fails has dropped them too.
    m_history.Clear();
    // What stands there in place of a file is named by the read.
    if (TTableFiles::NothingAt(m_files.Path(fileName))) {
        m_view.ShowError(missingMessage);
        return false;
    }
    TTableFiles::TRead read = m_files.Read(fileName, skipHeader);
    if (read.Error) {
        // Nor is the table of an earlier start kept, which a save would then write over the
        // good file.
        EmptyTable();
        m_table.SetT100Proccessed(false);
        m_view.ShowError(errorPrefix + *read.Error);
        return false;
    }
    // Neither an error nor rows: the load ends without a message from here, and the table stays as
    // it was.
    if (!read.Rows)
        return false;
    // A start tried again after one that did not finish: the new file's rows only.
    if (!m_table.IsEmpty())
        EmptyTable();
    m_table.Reserve(int(read.Rows->size()));
    for (auto& rec : *read.Rows) {
        // The count before the row is added is its position: the first row gets 0, the next 1.
        // These fields are set before the move below, after which rec no longer owns the row.
        rec->Index = m_table.Count();
        rec->PixelSource = psLoaded;
        // 255 stands for a row without a Trace100 number. One row with another value is enough to
        // count the import as done for the whole table.
        if (rec->T100Index != 255)
            m_table.SetT100Proccessed(true);
        m_table.Add(std::move(rec));
    }
    // Comes after the loop because the marks go onto rows already in the table. The bytes passed
    // are the ones the rows were read from, not a second read of the file.
    m_files.RestoreMarks(fileName, read.Bytes, m_table,
                         [this](const QString& note) { m_view.ShowDataNote(note); });
    m_view.SetListRowCount(m_table.Count());
    m_view.SetButtonEnabled(TFormButton::Trace100, !m_table.T100Proccessed());
    return true;
}

// The flag picks the format here and the file name below, and the two must stay paired. Returns
// the error text, or no value on success. Bytes that cannot be made end the save before m_files is
// called, so the file on disk is untouched.
std::optional<QString> TVarneloModel::SaveTable(bool work) {
    QByteArray bytes;
    try {
        bytes = work ? MakeTempFile(m_table.Spots()) : MakeDataFile(m_table.Spots());
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return m_files.Save(work ? QStringLiteral("Kansokuten.tmp") : QStringLiteral("Kansokuten.dat"),
                        bytes, m_table);
}

bool TVarneloModel::LoadData() {
    return LoadSpotFile(QStringLiteral("Kansokuten.dat"),
                        QStringLiteral("Kansokuten.dat ファイルがありません"),
                        QStringLiteral("TVarneloForm.LoadData: "), true);
}

// Neither asks Blocked nor raises the flags; SaveWork does both around it. Unlike SaveData it does
// not ask about missing codes or Trace100, as unfinished work may be kept here.
bool TVarneloModel::SaveTemp() {
    // A dot being edited is saved with its offsets as they are, as "データ保存" saves it: the
    // review queue edits one dot all the time.
    const QString what = QStringLiteral("一時保存");
    if (m_table.IsEmpty()) {
        Refuse(TOutcome::NoTable, what);
        return false;
    }
    if (const TOutcome o = TableWhole(); o != TOutcome::Done) {
        Refuse(o, what);
        return false;
    }
    if (const std::optional<QString> error = SaveTable(true)) {
        m_view.ShowError(QStringLiteral("TVarneloForm.SaveTemp: ") + *error);
        m_view.SetStatusLine(QStringLiteral("一時保存: 保存できませんでした"));
        return false;
    }
    m_history.MarkSaved();
    m_savedDuringRun = m_savedDuringRun || m_lookup;
    WriteUpdateReport(
        QStringLiteral("TVarneloForm.SaveTemp: "),
        QStringLiteral("Kansokuten.tmp に %1 点を保存しました").arg(Grouped(m_table.Count())));
    return true;
}

// Differs from LoadData in skipHeader as well as in name and messages: the work file is read
// without skipping a header.
bool TVarneloModel::LoadTemp() {
    return LoadSpotFile(QStringLiteral("Kansokuten.tmp"),
                        QStringLiteral("Kansokuten.tmp ファイルがありません"),
                        QStringLiteral("TVarneloForm.LoadTemp: "), false);
}

// SaveTemp gives only a bool, so an empty or incomplete table also comes back as Failed here. The
// exact reason has gone to Refuse by then.
TOutcome TVarneloModel::SaveWork() {
    if (const TOutcome o = Blocked(true); o != TOutcome::Done)
        return Refuse(o, QStringLiteral("一時保存"));
    QScopedValueRollback<bool> saving(m_saving, true);
    QScopedValueRollback<bool> guard(m_processing, true);
    return SaveTemp() ? TOutcome::Done : TOutcome::Failed;
}

TOutcome TVarneloModel::ImportTrace100() {
    bool imported = false;
    // The result of the import comes back through the captured variable, since what RunUndoable
    // returns concerns the undo step.
    RunUndoable(QStringLiteral("Trace100"), [&] { imported = RunTrace100Import(); });
    return imported ? TOutcome::Done : TOutcome::Failed;
}

bool TVarneloModel::RunTrace100Import() {
    const QString path = AppFile(QStringLiteral("Trace100.dat"));
    if (!IsFile(path)) {
        m_view.ShowError(QStringLiteral("Trace100.dat がカレントフォルダに見つかりませんでした。"));
        return false;
    }
    if (m_processing) {
        // Done is no reason for a refusal, so Busy takes its place when Blocked finds nothing
        // while m_processing is up.
        Refuse(Blocked() == TOutcome::Done ? TOutcome::Busy : Blocked(),
               QStringLiteral("Trace100"));
        return true;
    }
    bool imported = true;
    QScopedValueRollback<bool> guard(m_processing, true);
    // Off during the import. The line after the try block sets it again from the flag, on success
    // and on failure alike.
    m_view.SetButtonEnabled(TFormButton::Trace100, false);
    try {
        const QStringList lines = ReadTextFile(path);
        if (!lines.isEmpty()) {
            int count = 0;
            // The inner try adds the path to errors from the lines. An error from reading the file
            // goes straight to the outer handler.
            try {
                count = ApplyTrace100Lines(lines, m_table.Records());
            } catch (const std::exception& e) {
                throw ErrorInFile(path, e);
            }
            m_view.ShowMessage(QStringLiteral("インポート数: ") + IntToStr(count));
            // Only a full set of 100 counts as done. With 98 rows applied the flag is not set
            // here, the status line adds that the set is incomplete, and the button comes back
            // unless an earlier import was complete.
            if (count == 100)
                m_table.SetT100Proccessed(true);
            m_view.SetStatusLine(
                QStringLiteral("Trace100.dat から %1 点を取り込みました%2")
                    .arg(count)
                    .arg(count == 100 ? QString() : QStringLiteral(" (100 点そろっていません)")));
        } else {
            m_view.SetStatusLine(QStringLiteral("Trace100.dat は空でした"));
        }
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Button12Click: "), e);
        imported = false;
    }
    m_view.SetButtonEnabled(TFormButton::Trace100, !m_table.T100Proccessed());
    return imported;
}

// ---- the public station table ----

bool TVarneloModel::ExportPublicTable(const QString& file) {
    // The export reads the table without changing it, so there is no undo step.
    const QString what = QStringLiteral("公開観測点表の書き出し");
    if (const TOutcome o = Blocked(true); o != TOutcome::Done) {
        Refuse(o, what);
        return false;
    }
    if (const TOutcome o = TableWhole(); o != TOutcome::Done) {
        Refuse(o, what);
        return false;
    }
    QScopedValueRollback<bool> saving(m_saving, true);
    QScopedValueRollback<bool> guard(m_processing, true);
    bool waited = false;
    try {
        // Throws before the lock is taken, so a refused name neither waits nor touches the file.
        RefuseProgramFile(file);
        // Other runs may update the same file: one at a time, each from what the last one left.
        const TFileLock lock(WriteTarget(file), TFileLock::lsFile, m_lockWaitMs,
                             [this, &waited](const QString& what) {
                                 // Called when the lock has to be waited for. The flag tells the
                                 // handler below that the status line still shows the wait and
                                 // must be replaced.
                                 waited = true;
                                 m_view.SetStatusLine(what);
                             });
        // Runs while the lock is held. The lock goes at the end of the try block, which on an
        // exception is before the handler starts.
        m_view.ShowMessage(ExportPublicTableFile(file, m_appDir, m_table.Spots()));
        return true;
    } catch (const std::exception& e) {
        // The wait is over: the line says so instead of still waiting.
        if (waited)
            m_view.SetStatusLine(QStringLiteral("%1 は書き出しませんでした").arg(file));
        ShowError(QStringLiteral("公開観測点表の書き出し: "), e);
        return false;
    }
}

bool TVarneloModel::ImportPublicTable(const QString& file) {
    if (m_processing || m_dotEditing)
        return false;
    bool done = false;
    RunUndoable(QStringLiteral("公開テーブルのインポート"), [&] {
        QScopedValueRollback<bool> guard(m_processing, true);
        try {
            QString report = ImportPublicTableFile(file, m_appDir, m_table.Records());
            // A stale table shows before the fit: imported pixels that the images contradict.
            try {
                // The check is an addition to the report: an EVarnelo from it is dropped and the
                // import still counts.
                const std::vector<QImage> images = m_fitImages.ForFit(m_images.BaseBitmap);
                int contradicted = 0;
                for (const TAnchorVerdict& v :
                     CheckKnownPixels(images, ReadDots(images), m_table.Records(), m_kyoshinSite))
                    contradicted += v.Spot->PixelSource == psPublicTable;
                // Only rows whose position came from the public table are counted. Of five
                // verdicts with two on such rows, the report says 2.
                if (contradicted > 0)
                    report += QStringLiteral(", 画像と合わない位置 %1").arg(contradicted);
            } catch (const EVarnelo&) {
                // No map to check against; the fit will say so.
            }
            m_view.ShowMessage(report);
            done = true;
        } catch (const std::exception& e) {
            ShowError(QStringLiteral("公開観測点表の読み込み: "), e);
        }
    });
    // Redrawn after the undo step has closed and m_processing has fallen back.
    if (done) {
        RedrawMap(true);
        m_view.RefreshList();
    }
    return done;
}

// An empty reason means that the file may be written. A refusal is thrown, so callers report it in
// the handler they have for other failures.
void TVarneloModel::RefuseProgramFile(const QString& file) const {
    const QString why = RefusedOutput(m_appDir, file);
    if (!why.isEmpty())
        throw EVarnelo(why + QStringLiteral("。何も書き込んでいません"));
}

bool TVarneloModel::WriteReviewList(const QString& file) {
    const QString prefix = QStringLiteral("要確認リストの書き出し: ");
    try {
        RefuseProgramFile(file);
    } catch (const std::exception& e) {
        ShowError(prefix, e);
        return false;
    }
    // WriteList reports by returning a text where RefuseProgramFile throws, hence the two error
    // paths.
    if (const std::optional<QString> error = m_review.WriteList(file)) {
        m_view.ShowError(prefix + *error);
        return false;
    }
    return true;
}
