#pragma once

#include "core/Errors.h"

#include <QString>

#include <functional>

// The message of the EVarnelo that f throws, or an empty string where it throws none.
inline QString Failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const EVarnelo& e) {
        return e.Message();
    }
    return {};
}
