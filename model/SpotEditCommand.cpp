#include "model/SpotEditCommand.h"

#include "model/TVarneloModel.h"

namespace {
bool SameTexts(const TCalibrationTexts& a, const TCalibrationTexts& b) {
    return a.X0 == b.X0 && a.Y0 == b.Y0 && a.X1 == b.X1 && a.Y1 == b.Y1 && a.OffX == b.OffX &&
           a.OffY == b.OffY;
}

bool SameCalibration(const TCalibration& a, const TCalibration& b) {
    return a.OrgKeido == b.OrgKeido && a.OrgIdo == b.OrgIdo && a.CNVKeido == b.CNVKeido &&
           a.CNVIdo == b.CNVIdo;
}
} // namespace

bool TTableFlags::operator==(const TTableFlags& o) const {
    return SameTexts(CalibrationTexts, o.CalibrationTexts) &&
           SameCalibration(Calibration, o.Calibration) && T100Proccessed == o.T100Proccessed &&
           NoneAreaCodeCount == o.NoneAreaCodeCount;
}

TSpotEditCommand::TSpotEditCommand(TVarneloModel& model, const QString& text,
                                   const TTableState& before)
    : QUndoCommand(text), m_model(model) {
    const TKDataList& list = model.KDataList;
    const int n = std::min(list.Count(), static_cast<int>(before.Spots.size()));
    for (int i = 0; i < n; ++i)
        if (!(*list[i] == before.Spots[static_cast<size_t>(i)]))
            m_spots.push_back({i, before.Spots[static_cast<size_t>(i)], *list[i]});
    const TTableFlags now = model.TableFlags();
    if (!(now == before.Flags)) {
        m_flagsBefore = before.Flags;
        m_flagsAfter = now;
    }
}

void TSpotEditCommand::undo() {
    Apply(false);
}

void TSpotEditCommand::redo() {
    if (m_skipFirstRedo) {
        m_skipFirstRedo = false;
        return;
    }
    Apply(true);
}

void TSpotEditCommand::Apply(bool after) {
    TKDataList& list = m_model.KDataList;
    for (const TSpotChange& c : m_spots)
        // The history is cleared whenever the list is refilled; this guards a stale step.
        if (c.Position < list.Count())
            *list[c.Position] = after ? c.After : c.Before;
    const std::optional<TTableFlags>& flags = after ? m_flagsAfter : m_flagsBefore;
    if (flags)
        m_model.SetTableFlags(*flags);
    m_model.ShowHistoryStep(flags.has_value());
}
