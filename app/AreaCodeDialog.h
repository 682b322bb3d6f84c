#pragma once

#include "model/IAreaCodeLookup.h"

#include <QString>
#include <QUrlQuery>

#include <memory>

class IFormView;
class TAddressToAreaCodeForm;
struct TOperatorPrompts;
class TVarneloModel;

// The reverse-geocoding dialog as the batch's lookup. The dialog's layer does not know the
// model, so this adapter carries each call across.
class TAreaCodeDialogLookup : public IAreaCodeLookup {
public:
    explicit TAreaCodeDialogLookup(std::unique_ptr<TAddressToAreaCodeForm> form);
    ~TAreaCodeDialogLookup() override;

    void ShowLookup() override;
    bool Ready() const override;
    bool DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
               int32_t& prefCode) override;
    TLookupOutcome LastOutcome() const override;
    QString GeocoderAddress() const override;
    void ShowStation(int n, int count, const QString& name, const QString& pref) override;
    void ShowPause(int seconds) override;
    void Stop() override;

    TAddressToAreaCodeForm& Form() const { return *m_form; }

private:
    std::unique_ptr<TAddressToAreaCodeForm> m_form;
};

// Makes the model's batch use the reverse-geocoding dialog in the embedded browser. The model
// itself knows only IAreaCodeLookup, so it builds and runs without widgets. A `view` that is a
// window becomes the application's main form for page script, and the dialog's owner.
void UseAreaCodeDialog(TVarneloModel& model, IFormView& view);

// The dialog's prompts through `view`, which must outlive the dialog.
TOperatorPrompts PromptsOf(IFormView& view);

// The page's services from Kyoshin.ini at `iniPath`: [AreaCode] Geocoder= and Tiles= as
// "geocoder" and "tiles", without trailing comments; an absent key is left out, so that the
// page uses its own default. No file: an empty query. Raises EVarnelo for a value longer than an
// address may be.
QUrlQuery AreaCodePageQuery(const QString& iniPath);
