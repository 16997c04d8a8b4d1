#pragma once

#include "ApiError.h"

#include <QString>

#include <exception>
#include <optional>

// The text a screen shows for a failure, or nothing for a cancellation: a load dropped on purpose is never
// an alert. API and transport failures give their own Chinese text, a body of the wrong shape gives
// "响应格式不正确", anything else a Chinese generic text; never a platform's English one. A failure is shown
// whatever text came with it: one whose own text is empty gives the generic text too.
std::optional<QString> errorText(std::exception_ptr failure);

// A failure as one log line: its kind and status, never a body or a token.
QString failureSummary(std::exception_ptr failure);

// A failure as the API failure it stands for (a transport failure as its `ApiError::transport`), for code
// that decides by its kind or status; nothing for any other failure.
std::optional<ApiError> apiFailure(std::exception_ptr failure);
