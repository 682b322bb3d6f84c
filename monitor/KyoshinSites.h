#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

// The monitor sites of Kyoshin.ini, one section "Site_1", "Site_2", ... each.
enum TImageType { itPng, itGIF };

struct TKyoshinSpotRec {
    QString Name;
    QString BaseURL;
    QString SerachTimeKey;
    QString ImageFile;
    TImageType ImageType = itGIF;
};

// Where the station lists are published unless [StationList] BaseURL says otherwise.
extern const QString DefaultStationListBaseURL;

// Appends a record for each section Site_1, Site_2, ... up to the first number without one.
// A missing file adds nothing and is no error; a file that cannot be read raises EVarnelo and
// leaves the list as it was.
void MakeKyoshinSiteInfo(const QString& iniPath,
                         std::vector<std::unique_ptr<TKyoshinSpotRec>>& sites);

// [StationList] BaseURL without a trailing "/", or the default when the file, the section or
// the value is missing or empty. Raises EVarnelo when the file exists but cannot be read.
QString StationListBaseURL(const QString& iniPath);

// The time of the image to fetch: local time one minute ago, put back to an even second, with
// no milliseconds.
QDateTime ImageTime(const QDateTime& now);

// The image address of a site from its ImageFile template: "(BaseURL)" first, so that the
// placeholders in the base address are expanded too, then "[KyoshinType]", "(date)" as
// yyyyMMdd and "(datetime)" as yyyyMMddhhmmss. A placeholder is replaced in any letter case,
// but only when it is also present in the case written here.
QString ExpandImageFile(const QString& templ, const QString& baseUrl, const QDateTime& t);

// [StationList] FormURL, the address of today's station-list download page; empty when the
// file, the section or the value is missing. Raises EVarnelo when the file cannot be read.
QString StationListFormURL(const QString& iniPath);
