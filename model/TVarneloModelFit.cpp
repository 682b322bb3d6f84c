// "自動補正": the automatic fit of the table to the monitor image.

#include "model/TVarneloModel.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "monitor/AutoFit.h"
#include "monitor/Detection.h"

#include <QScopedValueRollback>

void TVarneloModel::AutoFit() {
    if (FProcessing || DotEditing || KDataList.IsEmpty())
        return;
    // The whole fit is one undo step.
    RunUndoable(QStringLiteral("自動補正"), [this] {
        QScopedValueRollback<bool> processing(FProcessing, true);
        RunAutoFit();
    });
}

void TVarneloModel::RunAutoFit() {
    try {
        const TDotImage dots(Images.BaseBitmap);
        int recalculated = 0;
        if (TableFromStationLists) {
            const TCalibrationFit fit =
                FitCalibration(KDataList, dots, CalibrationTexts, FKyoshinSite);
            if (fit.Score > fit.StartScore) {
                TCalibration cal;
                ::Recalc(fit.Texts, cal);
                // Every new position first, so that a failure changes nothing.
                std::vector<TKDataRec> moved;
                moved.reserve(size_t(KDataList.Count()));
                for (const auto& spot : KDataList) {
                    TKDataRec r = *spot;
                    CalcPos(r, cal, fit.Texts.OffY);
                    moved.push_back(std::move(r));
                }
                CalibrationTexts = fit.Texts;
                Calibration = cal;
                // Spots that moved are detected afresh, on the image as fetched; the others
                // keep their flags, which may hold the operator's clicks.
                std::vector<bool> changed(moved.size());
                std::vector<std::pair<bool, bool>> flags(moved.size());
                for (int i = 0; i < KDataList.Count(); ++i) {
                    TKDataRec& spot = *KDataList[i];
                    const TKDataRec& r = moved[size_t(i)];
                    changed[size_t(i)] = r.XPos != spot.XPos || r.YPos != spot.YPos;
                    recalculated += changed[size_t(i)];
                    spot.XPos = r.XPos;
                    spot.YPos = r.YPos;
                    flags[size_t(i)] = {spot.OnColor, spot.Enabled};
                    if (changed[size_t(i)])
                        spot.OnColor = spot.Enabled = false;
                }
                QImage scratch = Images.BaseBitmap.copy();
                std::vector<QRgb*> rows(size_t(scratch.height()));
                for (int y = 0; y < scratch.height(); ++y)
                    rows[size_t(y)] = reinterpret_cast<QRgb*>(scratch.scanLine(y));
                if (!rows.empty())
                    ::CheckSpotList(KDataList, rows, scratch.width(), rows[0][scratch.width() - 1],
                                    FKyoshinSite);
                for (int i = 0; i < KDataList.Count(); ++i)
                    if (!changed[size_t(i)])
                        std::tie(KDataList[i]->OnColor, KDataList[i]->Enabled) = flags[size_t(i)];
            }
        }
        const TDotMatching matching =
            MatchDots(KDataList, dots, FKyoshinSite, !TableFromStationLists);
        int movedCount = 0, switchedOn = 0;
        for (const TDotMatch& m : matching.Matches) {
            TKDataRec& spot = *m.Spot;
            if (spot.OffX != m.OffX || spot.OffY != m.OffY) {
                spot.OffX = m.OffX;
                spot.OffY = m.OffY;
                ++movedCount;
            }
            if (!spot.Enabled) {
                spot.Enabled = true;
                ++switchedOn;
            }
        }
        int leftAlone = 0;
        for (const auto& spot : KDataList)
            leftAlone += spot->Active && !spot->Enabled;
        if (recalculated + movedCount + switchedOn > 0)
            m_dirty = true;
        RedrawMap(true);
        m_view.RefreshList();
        m_view.ShowMessage(QStringLiteral("自動補正: 座標変換 ") + IntToStr(recalculated) +
                           QStringLiteral(" 点, 移動 ") + IntToStr(movedCount) +
                           QStringLiteral(" 点, オン ") + IntToStr(switchedOn) +
                           QStringLiteral(" 点, そのまま ") + IntToStr(leftAlone) +
                           QStringLiteral(" 点"));
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.AutoFit: "), e);
    }
}
