#pragma once

#include "core/KData.h"

#include <cstdint>
#include <vector>

// One pixel shared by two or more switched-on spots.
struct TDuplicateGroup {
    // The shared pixel: XPos + OffX, YPos + OffY (the third site's row shift is not added).
    int32_t X = 0;
    int32_t Y = 0;
    // List positions of the group's spots, earliest first. Positions rather than pointers,
    // so a group outliving its spots can be detected instead of read.
    std::vector<int> Spots;

    bool operator==(const TDuplicateGroup&) const = default;
};

// The result of the duplicate check over a spot list: the groups in the list order of their
// first spots, and where the check's progress bar stands after each spot.
class TDuplicateGroups {
public:
    TDuplicateGroups() = default;
    // The check with a hash on the pixel: linear in the number of spots.
    explicit TDuplicateGroups(const TKDataList& list);
    // The check as a scan of the list for every spot, quadratic; kept as the reference that
    // the hashed form must match.
    static TDuplicateGroups ByScan(const TKDataList& list);

    const std::vector<TDuplicateGroup>& Groups() const { return m_groups; }
    // Entry i is the progress position after spot i: i + 1, except that a spot whose pixel is
    // already listed leaves it where it was.
    const std::vector<int>& Progress() const { return m_progress; }

    bool operator==(const TDuplicateGroups&) const = default;

private:
    std::vector<TDuplicateGroup> m_groups;
    std::vector<int> m_progress;
};

// Which items of the detail list's popup menu can be chosen. Without a spot under the
// selection both keep the state of the last opening; both can be chosen at first.
struct TDuplicateMenuState {
    bool Off1 = true;
    bool On1 = true;

    void Popup(const TKDataRec* selected) {
        if (!selected)
            return;
        Off1 = selected->Enabled;
        On1 = !selected->Enabled;
    }
};
