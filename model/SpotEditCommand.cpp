#include "model/SpotEditCommand.h"

#include "model/TVarneloModel.h"

TSpotEditCommand::TSpotEditCommand(TVarneloModel& model, const QString& text,
                                   const TTableState& before)
    : QUndoCommand(text), m_model(model) {
    const TKDataList& list = model.KDataList;
    const int n = std::min(list.Count(), static_cast<int>(before.Spots.size()));
    for (int i = 0; i < n; ++i)
        if (!(*list[i] == before.Spots[static_cast<size_t>(i)]))
            m_spots.push_back({i, before.Spots[static_cast<size_t>(i)], *list[i]});
    const int m = std::min(list.Count(), static_cast<int>(before.Reviewed.size()));
    for (int i = 0; i < m; ++i) {
        const bool now = model.IsReviewed(*list[i]);
        if (now != before.Reviewed[static_cast<size_t>(i)])
            m_reviewed.emplace_back(i, now);
    }
    const auto one = [](const auto& changes, auto position) {
        return changes.size() == 1 ? position(changes.front()) : -1;
    };
    const int spot = one(m_spots, [](const TSpotChange& c) { return c.Position; });
    const int accepted = one(m_reviewed, [](const std::pair<int, bool>& c) { return c.first; });
    if (m_spots.size() <= 1 && m_reviewed.size() <= 1 &&
        (spot < 0 || accepted < 0 || spot == accepted))
        m_focus = std::max(spot, accepted);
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
    for (const auto& [position, accepted] : m_reviewed)
        if (position < list.Count()) {
            if (accepted == after)
                m_model.Table().SetReviewed(*list[position], true);
            else
                m_model.Table().SetReviewed(*list[position], false);
        }
    const std::optional<TTableFlags>& flags = after ? m_flagsAfter : m_flagsBefore;
    if (flags)
        m_model.SetTableFlags(*flags);
    const bool calibration =
        m_flagsBefore && m_flagsBefore->CalibrationTexts != m_flagsAfter->CalibrationTexts;
    m_model.ShowHistoryStep(flags.has_value(), calibration);
}
