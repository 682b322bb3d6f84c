#include "model/TTableReview.h"

#include "core/Errors.h"
#include "core/TextFile.h"
#include "render/ReviewList.h"

std::vector<TReviewItem> TTableReview::Queue() const {
    // A dot that the shown map lacks but an image the fit read shows is there.
    std::vector<QImage> images{m_images.BaseBitmap};
    images.insert(images.end(), m_fitImages.Images().begin(), m_fitImages.Images().end());
    return ReviewQueue(m_table.Spots(), images, m_kyoshinSite, m_table.Reviewed());
}

std::optional<QString> TTableReview::WriteList(const QString& file) const {
    try {
        WriteFileAtomic(file, ReviewListBytes(m_table.Spots(), Queue()));
        return std::nullopt;
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
}
