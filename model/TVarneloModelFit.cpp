// "自動補正": the automatic fit of the table to the monitor images, and the calibration it
// remembers.

#include "model/TVarneloModel.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/TextFile.h"
#include "monitor/AutoFit.h"

#include <algorithm>

#include <QScopedValueRollback>

// Fits the station positions to the collected monitor images and keeps the calibration that
// results. AutoFit turns away a busy program, a dot being edited and an empty or incomplete table,
// then runs RunAutoFit as one undo step with m_processing up. RunAutoFit gathers the input, lets
// FitTable work and applies the result to the table. New calibration boxes go through
// StoreCalibration to a file, from which LoadStoredCalibration takes them back.
TOutcome TVarneloModel::AutoFit() {
    const QString what = QStringLiteral("自動補正");
    if (const TOutcome o = Blocked(); o != TOutcome::Done)
        return Refuse(o, what);
    if (m_dotEditing)
        return Refuse(TOutcome::DotEditing, what);
    if (m_table.IsEmpty())
        return Refuse(TOutcome::NoTable, what);
    if (const TOutcome o = TableWhole(); o != TOutcome::Done)
        return Refuse(o, what);
    bool done = false;
    // The whole fit is one undo step.
    RunUndoable(what, [&] {
        QScopedValueRollback<bool> processing(m_processing, true);
        done = RunAutoFit();
    });
    if (!done)
        m_view.SetStatusLine(QStringLiteral("自動補正: できませんでした"));
    return done ? TOutcome::Done : TOutcome::Failed;
}

// Reports its own errors and returns false; AutoFit then only adds the status line.
bool TVarneloModel::RunAutoFit() {
    try {
        TFitInput in;
        in.Images = m_fitImages.ForFit(m_images.BaseBitmap);
        in.Map = m_images.BaseBitmap;
        // A pointer to the table's own list, not a copy, so the list must stay in place until
        // FitTable returns. The result arrives separately in r.Spots, and an exception from the
        // fit leaves before it is applied.
        in.List = &m_table.Spots();
        in.Boxes = m_table.CalibrationTexts();
        in.KyoshinSite = m_kyoshinSite;
        in.FromStationLists = m_table.FromStationLists();
        const TFitResult r = FitTable(in);
        m_table.ApplyFitSpots(r.Spots);
        // The box texts and the numeric calibration are set together so that they agree, and
        // before StoreCalibration, which writes the texts found in the table.
        if (r.BoxesChanged) {
            m_table.SetCalibrationTexts(r.Boxes);
            m_table.SetCalibration(r.Calibration);
            StoreCalibration();
        }
        // Only counts that stand for a change are summed. Three moved dots mark the table as
        // changed; a fit with rows left alone, fixed or doubtful and nothing else does not.
        if (r.Recalculated + r.Moved + r.SwitchedOn + r.SwitchedOff + r.Centred > 0)
            m_history.MarkChanged();
        RedrawMap(true);
        m_view.RefreshList();
        m_view.ShowMessage(
            QStringLiteral("自動補正: 座標変換 ") + IntToStr(r.Recalculated) +
            QStringLiteral(" 点, 移動 ") + IntToStr(r.Moved) + QStringLiteral(" 点, オン ") +
            IntToStr(r.SwitchedOn) + QStringLiteral(" 点, オフ ") + IntToStr(r.SwitchedOff) +
            QStringLiteral(" 点, そのまま ") + IntToStr(r.LeftAlone) +
            QStringLiteral(" 点, 固定 ") + IntToStr(r.Anchors) +
            QStringLiteral(" 点 (点の見えない ") + IntToStr(r.AbsentAnchors) +
            QStringLiteral(" 点), 要確認 ") + IntToStr(r.Doubtful) + QStringLiteral(" 点 (!), ") +
            (r.Centred > 0
                 ? QStringLiteral("中心へ ") + IntToStr(r.Centred) + QStringLiteral(" 点, ")
                 : QString()) +
            QStringLiteral("画像 ") + IntToStr(int(in.Images.size())) + QStringLiteral(" 枚") +
            (r.BoxesFromAnchors && r.Recalculated > 0 ? QStringLiteral(", 座標変換は固定点から")
                                                      : QString()));
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("自動補正: "), e);
        return false;
    }
}

namespace {
// StoreCalibration writes this section name inside its own literal, so the two must be changed
// together.
const QString kCalibrationSection = QStringLiteral("Calibration");
} // namespace

void TVarneloModel::LoadStoredCalibration() {
    const QString path = AppFile(QString::fromLatin1(CalibrationFileName));
    if (!IsFile(path))
        return;
    try {
        const TIniFile ini = TIniFile::Load(path);
        // The present texts are the fallback for each key. A file with only X0 changes X0 and
        // keeps the other four.
        TCalibrationTexts texts = m_table.CalibrationTexts();
        texts.X0 = ini.Read(kCalibrationSection, QStringLiteral("X0"), texts.X0);
        texts.Y0 = ini.Read(kCalibrationSection, QStringLiteral("Y0"), texts.Y0);
        texts.X1 = ini.Read(kCalibrationSection, QStringLiteral("X1"), texts.X1);
        texts.Y1 = ini.Read(kCalibrationSection, QStringLiteral("Y1"), texts.Y1);
        texts.OffY = ini.Read(kCalibrationSection, QStringLiteral("OFF_Y"), texts.OffY);
        // Only values that make a calibration; else the defaults stay.
        if (const auto problem = CheckCalibrationBoxes(texts, true))
            throw EVarnelo(problem->Text);
        // Reached only when the five values pass the check as a set, so one bad value discards
        // them all.
        m_table.SetCalibrationTexts(texts);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("起動: ") + path + QStringLiteral(": "), e);
    }
}

// A failed write is reported and not passed on, so a fit whose calibration could not be stored
// still counts as done.
void TVarneloModel::StoreCalibration(const QString& errorPrefix) {
    // A table whose making failed gives no calibration to keep.
    if (TableWhole() != TOutcome::Done)
        return;
    const QString path = AppFile(QString::fromLatin1(CalibrationFileName));
    // The five texts are filled in by one arg call, which does not search the inserted texts for
    // place marks.
    const QString text =
        QStringLiteral("[Calibration]\r\nX0=%1\r\nY0=%2\r\nX1=%3\r\nY1=%4\r\nOFF_Y=%5\r\n")
            .arg(m_table.CalibrationTexts().X0, m_table.CalibrationTexts().Y0,
                 m_table.CalibrationTexts().X1, m_table.CalibrationTexts().Y1,
                 m_table.CalibrationTexts().OffY);
    try {
        WriteFileAtomic(path, text.toLatin1());
    } catch (const std::exception& e) {
        ShowError(errorPrefix, e);
    }
}
