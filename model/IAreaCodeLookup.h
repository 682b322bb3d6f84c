#pragma once

#include "core/AreaCode.h"

#include <QString>

#include <cstdint>
#include <functional>

// What the batch needs of the reverse-geocoding dialog; tests put a scripted lookup in its place.
class IAreaCodeLookup {
public:
    virtual ~IAreaCodeLookup() = default;
    // Shows the dialog without making it modal; its first showing starts loading the page.
    virtual void ShowLookup() = 0;
    // The page has reported that it is ready for lookups.
    virtual bool Ready() const { return false; }
    // Looks a position up. Sets both codes only when it found a code (TLookupOutcome::loFound)
    // and returns true; returns false after showing why when the lookup could not be run, and
    // without a word when Stop ended it.
    virtual bool DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
                       int32_t& prefCode) = 0;
    // How the last DoNow that returned true ended.
    virtual TLookupOutcome LastOutcome() const { return {}; }
    // The address of the geocoder that the page asks, for messages.
    virtual QString GeocoderAddress() const { return {}; }

    // What the batch is doing, for the operator: the station being looked up (`n` of `count`),
    // then the seconds left of a pause between lookups (0 when none).
    virtual void ShowStation(int n, int count, const QString& name, const QString& pref) {
        (void)n, (void)count, (void)name, (void)pref;
    }
    virtual void ShowPause(int seconds) { (void)seconds; }
    // The run is stopping: the lookup under way ends at once, and the dialog says so.
    virtual void Stop() {}
    // Called when the operator asks the dialog to stop the run.
    std::function<void()> StopRequested;
};
