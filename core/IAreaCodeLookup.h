#pragma once

#include <QString>

#include <cstdint>

// What the batch needs of the reverse-geocoding dialog; tests put a scripted lookup in its place.
class IAreaCodeLookup {
public:
    virtual ~IAreaCodeLookup() = default;
    // Shows the dialog without making it modal; its first showing starts loading the page.
    virtual void ShowLookup() = 0;
    // Looks a position up; sets both codes and returns true, or shows why and returns false.
    virtual bool DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
                       int32_t& prefCode) = 0;
};
