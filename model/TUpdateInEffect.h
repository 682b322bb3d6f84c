#pragma once

#include "core/TableUpdate.h"

#include <optional>
#include <utility>

// What the last update to today's station lists changed, kept while its undo step is in
// effect: an undo of the update puts last month's table back, which no update made, and a redo
// brings the report back with today's table.
class TUpdateInEffect {
public:
    // No update: a new table, or a run that ends.
    void Forget() {
        m_report.reset();
        m_inEffect = false;
    }
    // The update just made `report`, and its table is the one in effect.
    void Made(TTableUpdate report) {
        m_report = std::move(report);
        m_inEffect = true;
    }
    // Its undo step was taken back (false) or made again (true).
    void SetInEffect(bool on) { m_inEffect = on; }
    // The report while the update is in effect; null otherwise.
    const TTableUpdate* Report() const { return m_report && m_inEffect ? &*m_report : nullptr; }

private:
    std::optional<TTableUpdate> m_report;
    bool m_inEffect = false;
};
