// "自動補正": the automatic fit of the table to the monitor images, and the calibration it
// remembers.

#include "model/TVarneloModel.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/TextFile.h"
#include "monitor/AnchorCheck.h"
#include "monitor/AutoFit.h"
#include "monitor/Detection.h"

#include <algorithm>

#include <QScopedValueRollback>

void TVarneloModel::AutoFit() {
    if (m_processing || DotEditing || KDataList.IsEmpty())
        return;
    // The whole fit is one undo step.
    RunUndoable(QStringLiteral("自動補正"), [this] {
        QScopedValueRollback<bool> processing(m_processing, true);
        RunAutoFit();
    });
}

std::vector<QImage> TVarneloModel::FitImageSet() const {
    return FitImages.empty() ? std::vector<QImage>{Images.BaseBitmap} : FitImages;
}

void TVarneloModel::RunAutoFit() {
    try {
        // Every image fetched since the start, else the map as it stands; each must be a map.
        const std::vector<QImage> images = FitImageSet();
        TDotImage dots = ReadDots(images);
        for (const auto& spot : KDataList)
            spot->FitDoubt = false;
        // Known pixels that the images contradict: onto the centre of their dot, or marked.
        int centred = 0;
        for (const TAnchorVerdict& v : CheckKnownPixels(images, dots, KDataList, FKyoshinSite)) {
            if (v.Kind == TAnchorVerdict::Centre) {
                v.Spot->OffX = v.OffX;
                v.Spot->OffY = v.OffY;
                v.Spot->ReviewMarks |= rmCentred;
                ++centred;
            } else if (v.Kind == TAnchorVerdict::Unsure) {
                v.Spot->FitDoubt = true;
            }
        }
        // The anchors' dots are there for sure: the image is read again around them, so that
        // a blob of an anchor's dot and a free one is explained with the anchor's.
        std::vector<QPoint> known;
        for (const auto& spot : KDataList)
            if (spot->Active && spot->Enabled && IsAnchor(*spot, dots, FKyoshinSite)) {
                const int64_t x = int64_t(spot->XPos) + spot->OffX;
                const int64_t y =
                    int64_t(spot->YPos) + spot->OffY + DisplayRowShift(*spot, FKyoshinSite);
                if (dots.Seen(int(std::clamp<int64_t>(x, -1, dots.Width())),
                              int(std::clamp<int64_t>(y, -1, dots.Height()))) > 0)
                    known.push_back(QPoint(int(x), int(y)));
            }
        if (!known.empty())
            dots = ReadDots(images, known);

        int recalculated = 0;
        bool fromAnchors = false;
        if (TableFromStationLists) {
            TCalibrationFit fit =
                CalibrationFromAnchors(KDataList, dots, m_calibrationTexts, FKyoshinSite);
            fromAnchors = fit.Anchors > 0;
            if (!fromAnchors)
                fit = FitCalibration(KDataList, dots, m_calibrationTexts, FKyoshinSite);
            if (fit.Score > fit.StartScore) {
                TCalibration cal;
                ::Recalc(fit.Texts, cal);
                // Every new position first, so that a failure changes nothing. Anchors keep
                // theirs.
                std::vector<TKDataRec> moved;
                std::vector<bool> anchor;
                moved.reserve(size_t(KDataList.Count()));
                for (const auto& spot : KDataList) {
                    TKDataRec r = *spot;
                    // A carried spot keeps its pixel even when suspended today.
                    anchor.push_back((spot->Active || spot->PixelSource == psCarried) &&
                                     IsAnchor(*spot, dots, FKyoshinSite));
                    if (!anchor.back())
                        CalcPos(r, cal, fit.Texts.OffY);
                    moved.push_back(std::move(r));
                }
                m_calibrationTexts = fit.Texts;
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
                StoreCalibration();
            }
        }
        const TDotMatching matching =
            MatchDots(KDataList, dots, FKyoshinSite, !TableFromStationLists);
        int movedCount = 0, switchedOn = 0;
        for (const TDotMatch& m : matching.CentredAnchors) {
            m.Spot->OffX = m.OffX;
            m.Spot->OffY = m.OffY;
            m.Spot->ReviewMarks |= rmCentred;
            ++centred;
        }
        for (const TDotMatch& m : matching.Matches) {
            TKDataRec& spot = *m.Spot;
            if (spot.OffX != m.OffX || spot.OffY != m.OffY) {
                spot.OffX = m.OffX;
                spot.OffY = m.OffY;
                spot.PixelSource = psComputed;
                ++movedCount;
            }
            if (!spot.Enabled) {
                spot.Enabled = true;
                spot.PixelSource = psComputed;
                ++switchedOn;
            }
        }
        // A switch-on of the new table's detection, which only saw a whole block at the
        // pixel, that the fit is sure shows no dot of its own.
        int switchedOff = 0;
        if (TableFromStationLists)
            for (PKDataRec spot : matching.NotShown)
                if (spot->Enabled && spot->PixelSource == psComputed) {
                    spot->Enabled = false;
                    ++switchedOff;
                }
        // What the fit was not sure of, and anchors whose dot seems gone: the list marks them.
        for (PKDataRec spot : matching.Ambiguous)
            spot->FitDoubt = true;
        for (PKDataRec spot : matching.AbsentAnchors)
            spot->FitDoubt = true;
        int leftAlone = 0, doubtful = 0;
        for (const auto& spot : KDataList) {
            leftAlone += spot->Active && !spot->Enabled;
            doubtful += spot->FitDoubt;
        }
        if (recalculated + movedCount + switchedOn + switchedOff + centred > 0)
            m_dirty = true;
        RedrawMap(true);
        m_view.RefreshList();
        m_view.ShowMessage(
            QStringLiteral("自動補正: 座標変換 ") + IntToStr(recalculated) +
            QStringLiteral(" 点, 移動 ") + IntToStr(movedCount) + QStringLiteral(" 点, オン ") +
            IntToStr(switchedOn) + QStringLiteral(" 点, オフ ") + IntToStr(switchedOff) +
            QStringLiteral(" 点, そのまま ") + IntToStr(leftAlone) + QStringLiteral(" 点, 固定 ") +
            IntToStr(matching.Anchors) + QStringLiteral(" 点 (点の見えない ") +
            IntToStr(int(matching.AbsentAnchors.size())) + QStringLiteral(" 点), 要確認 ") +
            IntToStr(doubtful) + QStringLiteral(" 点 (!), ") +
            (centred > 0 ? QStringLiteral("中心へ ") + IntToStr(centred) + QStringLiteral(" 点, ")
                         : QString()) +
            QStringLiteral("画像 ") + IntToStr(int(images.size())) + QStringLiteral(" 枚") +
            (fromAnchors && recalculated > 0 ? QStringLiteral(", 座標変換は固定点から")
                                             : QString()));
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.AutoFit: "), e);
    }
}

namespace {
const QString kCalibrationSection = QStringLiteral("Calibration");
} // namespace

void TVarneloModel::LoadStoredCalibration() {
    const QString path = AppFile(QString::fromLatin1(CalibrationFileName));
    if (!IsFile(path))
        return;
    try {
        const TIniFile ini = TIniFile::Load(path);
        TCalibrationTexts texts = m_calibrationTexts;
        texts.X0 = ini.Read(kCalibrationSection, QStringLiteral("X0"), texts.X0);
        texts.Y0 = ini.Read(kCalibrationSection, QStringLiteral("Y0"), texts.Y0);
        texts.X1 = ini.Read(kCalibrationSection, QStringLiteral("X1"), texts.X1);
        texts.Y1 = ini.Read(kCalibrationSection, QStringLiteral("Y1"), texts.Y1);
        texts.OffY = ini.Read(kCalibrationSection, QStringLiteral("OFF_Y"), texts.OffY);
        // Only values that make a calibration; else the defaults stay.
        TCalibration check;
        ::Recalc(texts, check);
        StrToInt(texts.OffY);
        m_calibrationTexts = texts;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.FormCreate: ") + path + QStringLiteral(": "), e);
    }
}

void TVarneloModel::StoreCalibration() {
    if (!TableWhole(QStringLiteral("TVarneloForm.AutoFit: ")))
        return;
    const QString path = AppFile(QString::fromLatin1(CalibrationFileName));
    const QString text =
        QStringLiteral("[Calibration]\r\nX0=%1\r\nY0=%2\r\nX1=%3\r\nY1=%4\r\nOFF_Y=%5\r\n")
            .arg(m_calibrationTexts.X0, m_calibrationTexts.Y0, m_calibrationTexts.X1,
                 m_calibrationTexts.Y1, m_calibrationTexts.OffY);
    try {
        WriteFileAtomic(path, text.toLatin1());
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.AutoFit: "), e);
    }
}
