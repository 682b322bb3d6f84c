#pragma once

#include "core/SpotTable.h"
#include "model/TFitImageSet.h"
#include "render/MapImages.h"
#include "render/ReviewQueue.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The review of a table: the queue of the stations the operator should look at, leaving out
// those accepted, and its list written for the operator. It reads the table, the shown map, the
// fit's images and the site as they stand at each call.
class TTableReview {
public:
    TTableReview(const TSpotTable& table, const TMapImages& images, const TFitImageSet& fitImages,
                 const int32_t& kyoshinSite)
        : m_table(table), m_images(images), m_fitImages(fitImages), m_kyoshinSite(kyoshinSite) {}

    std::vector<TReviewItem> Queue() const;
    // Writes the list of the queue to `file`; the error, if any.
    std::optional<QString> WriteList(const QString& file) const;

private:
    const TSpotTable& m_table;
    const TMapImages& m_images;
    const TFitImageSet& m_fitImages;
    const int32_t& m_kyoshinSite;
};
