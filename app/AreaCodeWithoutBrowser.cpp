// A build without a web engine has no reverse-geocoding page to run; the batch says so.

#include "app/AreaCodeDialog.h"

#include "core/Errors.h"
#include "model/TVarneloModel.h"

void UseAreaCodeDialog(TVarneloModel& model, IFormView& /*view*/) {
    model.SetAreaCodeLookupMaker([]() -> std::unique_ptr<IAreaCodeLookup> {
        throw EVarnelo(QStringLiteral("Area codes need the direct lookup of the geocoder, which "
                                      "this build does not have: it has no web engine for the "
                                      "reverse-geocoding page"));
    });
}
