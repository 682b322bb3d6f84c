/*
 * Keeps one table edit as the difference between two moments and replays it in either direction. A
 * state captured before the edit is compared with the live table position by position; only
 * differing records and acceptances are kept, plus both sets of flags when those differ. Undo and
 * redo write the kept values back and then tell the listener what changed. Everything is addressed
 * by list position, so a step fits the table only while the list keeps its order.
 */
#include "model/SpotEditCommand.h"

#include <algorithm>

TTableState CaptureState(const TSpotTable& table, bool acceptances) {
    TTableState state;
    state.Spots.reserve(static_cast<size_t>(table.Count()));
    if (acceptances)
        state.Reviewed.reserve(state.Spots.capacity());
    for (const TKDataRec* r : table) {
        state.Spots.push_back(*r);
        if (acceptances)
            state.Reviewed.push_back(table.IsReviewed(*r));
    }
    state.Flags = table.Flags();
    return state;
}

TSpotEditCommand::TSpotEditCommand(TSpotTable& table, ITableStepListener& listener,
                                   const QString& text, const TTableState& before)
    : QUndoCommand(text), m_table(table), m_listener(listener) {
    const int n = std::min(table.Count(), static_cast<int>(before.Spots.size()));
    for (int i = 0; i < n; ++i)
        if (!(*table[i] == before.Spots[static_cast<size_t>(i)]))
            m_spots.push_back({i, before.Spots[static_cast<size_t>(i)], *table[i]});
    // A state captured without acceptances has an empty Reviewed, so m is 0 and the step records
    // no acceptance change.
    const int m = std::min(table.Count(), static_cast<int>(before.Reviewed.size()));
    for (int i = 0; i < m; ++i) {
        const bool now = table.IsReviewed(*table[i]);
        if (now != before.Reviewed[static_cast<size_t>(i)])
            m_reviewed.emplace_back(i, now);
    }
    const auto one = [](const auto& changes, auto position) {
        return changes.size() == 1 ? position(changes.front()) : -1;
    };
    const int spot = one(m_spots, [](const TSpotChange& c) { return c.Position; });
    const int accepted = one(m_reviewed, [](const std::pair<int, bool>& c) { return c.first; });
    // The focus needs a single station: a change at 5 alone gives max(5, -1) = 5, and a change and
    // an acceptance both at 5 give 5, but a change at 5 with an acceptance at 7 leaves -1.
    if (m_spots.size() <= 1 && m_reviewed.size() <= 1 &&
        (spot < 0 || accepted < 0 || spot == accepted))
        m_focus = std::max(spot, accepted);
    const TTableFlags& now = table.Flags();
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
    for (const TSpotChange& c : m_spots)
        // The history is cleared whenever the list is refilled; this guards a stale step.
        if (c.Position < m_table.Count())
            *m_table.Records()[c.Position] = after ? c.After : c.Before;
    // Only flips are recorded, so the old value is the opposite of the kept one: with accepted =
    // true, redo sets true == true and undo sets true == false, which is false.
    for (const auto& [position, accepted] : m_reviewed)
        if (position < m_table.Count())
            m_table.SetReviewed(*m_table[position], accepted == after);
    const std::optional<TTableFlags>& flags = after ? m_flagsAfter : m_flagsBefore;
    if (flags)
        m_table.SetFlags(*flags);
    TStepApplied step;
    step.FlagsChanged = flags.has_value();
    // The constructor fills both flag sets together, so testing m_flagsBefore covers m_flagsAfter
    // too.
    step.CalibrationChanged =
        m_flagsBefore && m_flagsBefore->CalibrationTexts != m_flagsAfter->CalibrationTexts;
    m_listener.StepApplied(step);
}
