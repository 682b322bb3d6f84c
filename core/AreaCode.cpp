/*
 * Loads address beginnings with two codes each, then resolves an address to the codes of a row
 * sharing leading characters with it. The constructor fills the row list and keeps a read error as
 * text instead of throwing. setAddress runs Match, which leaves its result in the two code fields
 * that the getters return.
 */
#include "core/AreaCode.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/KData.h"
#include "core/TextFile.h"

TAreaCode::TAreaCode(const QString& path) {
    try {
        for (const QString& raw : ReadTextFile(path)) {
            QString line = TrimBlanks(raw);
            if (line.isEmpty())
                continue;
            auto rec = std::make_unique<TAreaNameRec>();
            rec->Name = NextField(line);
            rec->AreaCode = StrToInt(NextField(line));
            rec->PrefCode = StrToInt(NextField(line));
            AreaNameList.push_back(std::move(rec));
        }
    } catch (const std::exception& e) {
        m_loadError = QStringLiteral("TAreaCode.Create: ") + ErrorText(e);
    }
}

bool TAreaCode::setAddress(const QString& address, QString* error) {
    try {
        Match(address);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("TAreaCode.setAddress: ") + ErrorText(e);
        return false;
    }
}

void TAreaCode::Match(const QString& address) {
    // A blank address keeps the previous codes; any other clears them, so no match reads as 0 and
    // 0.
    if (TrimBlanks(address).isEmpty())
        return;
    FAreaCode = 0;
    FPrefCode = 0;
    if (AreaNameList.empty())
        return;
    qsizetype best = 0;
    const TAreaNameRec* found = nullptr;
    for (const auto& row : AreaNameList) {
        const qsizetype len = std::min(row->Name.size(), address.size());
        qsizetype n = 0;
        while (n < len && row->Name[n] == address[n])
            ++n;
        // Strictly greater, so the first of equal rows wins: with common lengths 2, 4, 4, 3 the
        // second row is kept and the fourth ends the scan.
        if (n > best) {
            found = row.get();
            best = n;
        } else if (n < best) {
            break;
        }
    }
    if (found) {
        FAreaCode = found->AreaCode;
        FPrefCode = found->PrefCode;
    }
}
