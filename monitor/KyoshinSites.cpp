/*
 * Reads site records and station-list addresses from an ini file, and builds the image address of
 * a site from a template and a time. The three ini readers load the file afresh on each call and
 * keep nothing, so a changed file counts from the next call. The other two functions touch no
 * file: the time that ImageTime gives is the kind of value ExpandImageFile writes into the
 * template.
 */
#include "monitor/KyoshinSites.h"

#include "core/IniFile.h"
#include "core/TextFile.h"

const QString DefaultStationListBaseURL = QStringLiteral("https://www.kyoshin.bosai.go.jp");

void MakeKyoshinSiteInfo(const QString& iniPath,
                         std::vector<std::unique_ptr<TKyoshinSpotRec>>& sites) {
    if (!IsFile(iniPath))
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
        // Only the exact lower-case "png" selects PNG; "PNG", an empty value or another word ends
        // as itGIF.
        rec->ImageType =
            ini.Read(section, QStringLiteral("ImageType")) == QStringLiteral("png") ? itPng : itGIF;
        sites.push_back(std::move(rec));
    }
}

QString StationListBaseURL(const QString& iniPath) {
    QString url;
    if (IsFile(iniPath))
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
    // With a local time of 12:00:31.400 the steps give 11:59:31.400, then 11:59:31.000, then
    // 11:59:30.000.
    QDateTime t = now.toLocalTime().addSecs(-60);
    t = t.addMSecs(-t.time().msec());
    if (t.time().second() % 2 != 0)
        t = t.addSecs(-1);
    return t;
}

namespace {

// Replaces in any case when the exact spelling is present. One pass does it: the values
// (a name and digits) hold no bracket, so a replacement can never form the placeholder again.
void ExpandWhilePresent(QString& text, const QString& placeholder, const QString& value) {
    if (text.contains(placeholder, Qt::CaseSensitive))
        text.replace(placeholder, value, Qt::CaseInsensitive);
}

} // namespace

QString ExpandImageFile(const QString& templ, const QString& baseUrl, const QDateTime& t) {
    QString s = templ;
    if (s.contains(QStringLiteral("(BaseURL"), Qt::CaseSensitive))
        s.replace(QStringLiteral("(BaseURL)"), baseUrl, Qt::CaseInsensitive);
    ExpandWhilePresent(s, QStringLiteral("[KyoshinType]"), QStringLiteral("acmap_s"));
    // The closing bracket is part of the placeholder, so "(date)" does not match inside
    // "(datetime)" and these two replacements could run in either order.
    ExpandWhilePresent(s, QStringLiteral("(date)"), t.toString(QStringLiteral("yyyyMMdd")));
    ExpandWhilePresent(s, QStringLiteral("(datetime)"),
                       t.toString(QStringLiteral("yyyyMMddhhmmss")));
    return s;
}

QString StationListFormURL(const QString& iniPath) {
    if (!IsFile(iniPath))
        return {};
    return TIniFile::Load(iniPath).Read(QStringLiteral("StationList"), QStringLiteral("FormURL"));
}
