// Feeds arbitrary bytes to the reader of the public station table, then applies what it read
// and writes it back: a table that was read must read again after it has been rewritten.

#include "core/Errors.h"
#include "monitor/PublicStations.h"
#include "core/PublicTable.h"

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
    QJsonArray objects = table.Objects;
    for (int i = 0; i < list.Count(); ++i) {
        QJsonObject o = objects.at(i).toObject();
        FillPublicObject(o, *list[i], table.Points[size_t(i)].Code);
        objects.replace(i, o);
    }
    try {
        (void)ParsePublicTable(WritePublicTable(objects));
    } catch (const EVarnelo&) {
        std::abort();
    }
    return 0;
}
