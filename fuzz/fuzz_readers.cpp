// Feeds arbitrary bytes to every reader of outside text: the codec, the spot-table lines, the
// code list, the Trace100 table, Kyoshin.ini and the station lists.

#include "core/Calibration.h"
#include "core/CodeList.h"
#include "core/Convert.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/KData.h"
#include "core/SpotFiles.h"
#include "core/TextFile.h"
#include "core/Trace100.h"
#include "monitor/KyoshinSites.h"
#include "monitor/Registry.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int which = data[0] % 6;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QStringList lines = SplitLines(DecodeText(bytes));
    TKDataList list;
    try {
        switch (which) {
        case 0:
        case 1:
            if (auto rows = which == 0 ? ReadDataFile(bytes) : ReadTempFile(bytes))
                for (auto& r : *rows)
                    list.Add(std::move(r));
            // What was read must write back.
            if (which == 1)
                (void)MakeTempFile(list);
            break;
        case 2: {
            TCodeList codes;
            ReadCodeListLines(lines, codes);
            break;
        }
        case 3: {
            TCalibration cal;
            Recalc(TCalibrationTexts(), cal);
            try {
                CheckStationList(bytes);
            } catch (const EVarnelo&) {
            }
            // Today's 11-column layout: the same rows behind a network column.
            TKDataList current;
            try {
                ImportRegistryText(QStringLiteral("KiK-net,") +
                                       lines.join(QStringLiteral("\nK-NET,")),
                                   data[0] & 8 ? kmtK_net : kmtKik_net, cal, "-2", {}, current);
            } catch (const EVarnelo&) {
            }
            ImportRegistryLines(lines, data[0] & 8 ? kmtK_net : kmtKik_net, cal, "-2", {}, list);
            (void)ApplyTrace100Lines(lines, list);
            break;
        }
        case 4: {
            const TIniFile ini = TIniFile::Parse(DecodeText(bytes));
            const QString templ = ini.Read("Site_1", "ImageFile");
            (void)ExpandImageFile(templ, ini.Read("Site_1", "BaseURL"),
                                  QDateTime(QDate(2026, 1, 1), QTime(0, 0, 30)));
            break;
        }
        case 5:
            (void)EncodeCp932(DecodeText(bytes));
            break;
        }
    } catch (const EVarnelo&) {
        // A clear message for bad input is the expected outcome.
    }
    return 0;
}
