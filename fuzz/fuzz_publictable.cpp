// Feeds arbitrary bytes to the reader of the public station table, then applies what it read
// and writes it back by editing its text: a table that was read must read again after it has
// been rewritten, with the pixels and suspensions that were written and every other station
// as it was.

#include "core/Errors.h"
#include "core/PublicTable.h"
#include "monitor/PublicStations.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TPublicTable table;
    try {
        table = ParsePublicTable(bytes);
    } catch (const EVarnelo&) {
        return 0; // a clear message for bad input is the expected outcome
    }
    try {
        CheckPublicPixels(table);
    } catch (const EVarnelo&) {
    }
    TKDataList list;
    for (const TPublicPoint& p : table.Points) {
        auto r = std::make_unique<TKDataRec>();
        r->KMType = p.Kind;
        r->SKeido = PublicCoordKey(p.Longitude, 8);
        r->SIdo = PublicCoordKey(p.Latitude, 7);
        list.Add(std::move(r));
        if (list.Count() >= 8)
            break;
    }
    (void)ApplyPublicTable(table, TStationCodes(), list);
    TPublicTableWriter writer(table);
    std::vector<TPublicRow> rows;
    for (int i = 0; i < list.Count(); ++i) {
        TKDataRec& spot = *list[i];
        // Every other spot moved and switched, so that each kind of edit is made.
        if (i % 2 == 1) {
            spot.XPos += i;
            spot.OffY = spot.OffY == 0 ? 1 : 0;
            spot.Active = !spot.Active;
        }
        if (i % 3 == 2)
            spot.Enabled = !spot.Enabled;
        TPublicRow row = PublicRowOf(spot);
        row.Code = table.Points[size_t(i)].Code;
        writer.Update(i, row);
        rows.push_back(row);
    }
    TPublicRow extra = PublicRowOf(list.Count() > 0 ? *list[0] : TKDataRec());
    extra.Kind = kmtK_net;
    extra.Code = QStringLiteral("NEW\"\\\n");
    writer.Append(extra);
    TPublicTable back;
    try {
        back = ParsePublicTable(writer.Text());
    } catch (const EVarnelo&) {
        std::abort();
    }
    if (back.Points.size() != table.Points.size() + 1 || back.Points.back().Code != extra.Code)
        std::abort();
    for (size_t i = 0; i < back.Points.size() - 1; ++i) {
        const TPublicPoint& p = back.Points[i];
        const TPublicPoint& q = table.Points[i];
        if (p.Code != q.Code || p.Name != q.Name || p.Latitude != q.Latitude)
            std::abort();
        if (i < rows.size()) {
            const TPublicRow& r = rows[i];
            if (p.HasPoint != r.HasPoint)
                std::abort();
            if (r.HasPoint && (int64_t(p.X) + p.OffX != int64_t(r.X) + r.OffX ||
                               int64_t(p.Y) + p.OffY != int64_t(r.Y) + r.OffY))
                std::abort();
            const bool suspended = back.Objects.at(qsizetype(i))
                                       .toObject()
                                       .value(QStringLiteral("is_suspended"))
                                       .toBool();
            if (suspended != r.Suspended)
                std::abort();
        } else if (p.HasPoint != q.HasPoint || p.X != q.X || p.OffY != q.OffY) {
            std::abort();
        }
    }
    return 0;
}
