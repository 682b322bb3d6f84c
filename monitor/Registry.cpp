#include "Registry.h"

#include "Convert.h"
#include "Errors.h"

const TRegistryFile KnetRegistry{
    kmtK_net, QStringLiteral("sitepub_knet_sj.csv"),
    QStringLiteral("/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv")};
const TRegistryFile KikRegistry{kmtKik_net, QStringLiteral("sitepub_kik_sj.csv"),
                                QStringLiteral("/kyoshin/pubdata/kik/sitedb/sitepub_kik_sj.csv")};

QString KnetPrefecture(const QString& address) {
    const qsizetype blank = address.indexOf(u' ');
    if (blank >= 0)
        return address.left(blank);
    for (QChar c : {u'都', u'道', u'府', u'県'})
        if (address.contains(c))
            return address;
    return QStringLiteral("その他");
}

void ImportRegistryLines(const QStringList& lines, TKMType kind, const TCalibration& cal,
                         const QString& offYText, const TCodeList& codes, TKDataList& list) {
    static const QString kSuspended = QStringLiteral("休止");
    const TCodeIndex codeIndex(codes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The K-net list is trimmed; a Kik-net line of blanks is imported like any other.
        const QString text = kind == kmtK_net ? TrimBlanks(lines[i]) : lines[i];
        if (text.isEmpty())
            continue;
        QStringView line = text;
        auto spot = std::make_unique<TKDataRec>();
        // Most lines have no 休 at all: the plain character search is the quick way to know.
        spot->Active = !(text.contains(kSuspended.front()) && text.contains(kSuspended));
        spot->Enabled = false;
        spot->OnColor = false;
        spot->KMType = kind;
        NextField(line);
        spot->Name = NextField(line).toString();
        NextField(line);
        spot->SIdo = NormalizeCoord(NextField(line), 7);
        spot->SKeido = NormalizeCoord(NextField(line), 8);
        try {
            spot->Ido = static_cast<float>(StrToFloat(spot->SIdo));
            spot->Keido = static_cast<float>(StrToFloat(spot->SKeido));
        } catch (const std::exception& e) {
            throw ErrorAtLine(i, e);
        }
        CalcPos(*spot, cal, offYText);
        NextField(line);
        NextField(line);
        const QString column8 = NextField(line).toString();
        spot->Prefecture = kind == kmtK_net ? KnetPrefecture(column8) : column8;
        spot->AreaCode = 0;
        spot->PrefCode = 0;
        codeIndex.Lookup(spot->SKeido, spot->SIdo, spot->AreaCode, spot->PrefCode);
        spot->OffX = 0;
        spot->OffY = 0;
        spot->T100Index = 255;
        list.Add(std::move(spot));
    }
}
