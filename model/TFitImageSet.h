#pragma once

#include <QImage>

#include <vector>

// The images the fit reads: every one fetched since the start workflow (the latest last, at
// most Limit) and those added for it.
class TFitImageSet {
public:
    static constexpr int Limit = 12;

    const std::vector<QImage>& Images() const { return m_images; }
    int Count() const { return int(m_images.size()); }
    bool Full() const { return Count() >= Limit; }
    void Clear() { m_images.clear(); }
    // Keeps `image` as the latest; the oldest goes beyond Limit.
    void Keep(const QImage& image) {
        m_images.push_back(image);
        if (m_images.size() > size_t(Limit))
            m_images.erase(m_images.begin());
    }
    // What the fit reads: these, else `map` as it stands.
    std::vector<QImage> ForFit(const QImage& map) const {
        return m_images.empty() ? std::vector<QImage>{map} : m_images;
    }

private:
    std::vector<QImage> m_images;
};
