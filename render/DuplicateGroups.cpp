/*
 * Finds the pixels that several enabled spots share, keyed on position plus offset, and records a
 * progress position for each list entry. The constructor first counts the enabled spots per pixel
 * and then walks the list again, so it knows at a pixel's first spot whether to open a group.
 * ByScan gets there by comparing each enabled spot that is not yet listed with the whole list.
 * Both must append groups, spots and progress entries in the same order for their results to
 * compare equal.
 */
#include "render/DuplicateGroups.h"

#include <algorithm>
#include <unordered_map>

namespace {
// Positions read from a file may be anything; the sum wraps as 32-bit arithmetic does
// instead of overflowing.
int32_t WrappedSum(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}
int32_t KeyX(const TKDataRec& s) {
    return WrappedSum(s.XPos, s.OffX);
}
int32_t KeyY(const TKDataRec& s) {
    return WrappedSum(s.YPos, s.OffY);
}
// X fills the upper half and Y the lower. Y passes through uint32_t so that a negative value does
// not spread its sign bits over X: (1, -1) becomes 0x00000001FFFFFFFF.
uint64_t PixelKey(const TKDataRec& s) {
    return uint64_t(uint32_t(KeyX(s))) << 32 | uint32_t(KeyY(s));
}
} // namespace

TDuplicateGroups::TDuplicateGroups(const TKDataList& list) {
    struct TSlot {
        int count = 0;
        int group = -1;
    };
    std::unordered_map<uint64_t, TSlot> pixels;
    pixels.reserve(size_t(list.Count()));
    for (auto* s : list)
        if (s->Enabled)
            ++pixels[PixelKey(*s)].count;

    // A group is opened at its first spot, so groups come in the order of their first spots.
    m_progress.reserve(size_t(list.Count()));
    int position = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TKDataRec& s = *list[i];
        if (s.Enabled) {
            // The first pass made a slot for every enabled spot, so find cannot miss here.
            TSlot& slot = pixels.find(PixelKey(s))->second;
            if (slot.group >= 0) {
                // Already listed: the check passes over it without moving the bar.
                m_groups[size_t(slot.group)].Spots.push_back(i);
                // Enabled spots on pixels A, B, A give 1, 2, 2; a fourth on C then gives 4.
                m_progress.push_back(position);
                continue;
            }
            if (slot.count >= 2) {
                slot.group = int(m_groups.size());
                TDuplicateGroup& g = m_groups.emplace_back();
                g.X = KeyX(s);
                g.Y = KeyY(s);
                g.Spots.reserve(size_t(slot.count));
                g.Spots.push_back(i);
            }
        }
        position = i + 1;
        m_progress.push_back(position);
    }
}

TDuplicateGroups TDuplicateGroups::ByScan(const TKDataList& list) {
    TDuplicateGroups r;
    int position = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TKDataRec& s = *list[i];
        if (s.Enabled) {
            const int32_t x = KeyX(s), y = KeyY(s);
            const bool listed = std::any_of(r.m_groups.begin(), r.m_groups.end(),
                                            [&](const auto& g) { return g.X == x && g.Y == y; });
            if (listed) {
                r.m_progress.push_back(position);
                continue;
            }
            TDuplicateGroup* group = nullptr;
            // The scan starts at 0, yet matches lie after i: an earlier one would have opened the
            // group with this spot in it. The positions therefore come out ascending.
            for (int j = 0; j < list.Count(); ++j) {
                const TKDataRec& t = *list[j];
                if (j == i || !t.Enabled || KeyX(t) != x || KeyY(t) != y)
                    continue;
                if (!group) {
                    group = &r.m_groups.emplace_back();
                    group->X = x;
                    group->Y = y;
                    group->Spots.push_back(i);
                }
                group->Spots.push_back(j);
            }
        }
        position = i + 1;
        r.m_progress.push_back(position);
    }
    return r;
}
