#include "KyoshinSites.h"

#include "IniFile.h"

#include <QFileInfo>

const QString DefaultStationListBaseURL = QStringLiteral("https://www.kyoshin.bosai.go.jp");

void MakeKyoshinSiteInfo(const QString& iniPath,
                         std::vector<std::unique_ptr<TKyoshinSpotRec>>& sites) {
    if (!QFileInfo::exists(iniPath))
        return;
    const TIniFile ini = TIniFile::Load(iniPath);
    for (int n = 1;; ++n) {
        const QString section = QStringLiteral("Site_%1").arg(n);
        if (!ini.HasSection(section))
            break;
        auto rec = std::make_unique<TKyoshinSpotRec>();
        rec->Name = ini.Read(section, QStringLiteral("Name"));
        rec->BaseURL = ini.Read(section, QStringLiteral("BaseURL"));
        rec->SerachTimeKey = ini.Read(section, QStringLiteral("SerachTimeKey"));
        rec->ImageFile = ini.Read(section, QStringLiteral("ImageFile"));
        rec->ImageType =
            ini.Read(section, QStringLiteral("ImageType")) == QStringLiteral("png") ? itPng : itGIF;
        sites.push_back(std::move(rec));
    }
}

QString StationListBaseURL(const QString& iniPath) {
    QString url;
    if (QFileInfo::exists(iniPath))
        url =
            TIniFile::Load(iniPath).Read(QStringLiteral("StationList"), QStringLiteral("BaseURL"));
    if (url.isEmpty())
        url = DefaultStationListBaseURL;
    // Only one: "file:///" must stay "file://" for the absolute paths appended to it.
    if (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

QDateTime ImageTime(const QDateTime& now) {
    QDateTime t = now.toLocalTime().addSecs(-60);
    t = t.addMSecs(-t.time().msec());
    if (t.time().second() % 2 != 0)
        t = t.addSecs(-1);
    return t;
}

namespace {

// Replaces in any case while the exact spelling is present. Each pass replaces every
// occurrence, so one pass does it unless the value brings the placeholder back; the cap keeps
// such a value from looping forever.
void ExpandWhilePresent(QString& text, const QString& placeholder, const QString& value) {
    for (int pass = 0; pass < 8 && text.contains(placeholder, Qt::CaseSensitive); ++pass) {
        const QString before = text;
        text.replace(placeholder, value, Qt::CaseInsensitive);
        if (text == before)
            break;
    }
}

} // namespace

QString ExpandImageFile(const QString& templ, const QString& baseUrl, const QDateTime& t) {
    QString s = templ;
    if (s.contains(QStringLiteral("(BaseURL"), Qt::CaseSensitive))
        s.replace(QStringLiteral("(BaseURL)"), baseUrl, Qt::CaseInsensitive);
    ExpandWhilePresent(s, QStringLiteral("[KyoshinType]"), QStringLiteral("acmap_s"));
    ExpandWhilePresent(s, QStringLiteral("(date)"), t.toString(QStringLiteral("yyyyMMdd")));
    ExpandWhilePresent(s, QStringLiteral("(datetime)"),
                       t.toString(QStringLiteral("yyyyMMddhhmmss")));
    return s;
}

QString StationListFormURL(const QString& iniPath) {
    if (!QFileInfo::exists(iniPath))
        return {};
    return TIniFile::Load(iniPath).Read(QStringLiteral("StationList"), QStringLiteral("FormURL"));
}
