#pragma once

#include "Auth/TokenSet.h"
#include "HTTP/CancelToken.h"

#include <QCoroTask>
#include <QPointer>

namespace Auth {

// Something that renews a token set (the OAuth client). Throws OAuthError;
// firing `cancel` aborts the request in flight (OAuthError::cancelled).
class TokenRefreshing {
public:
    virtual ~TokenRefreshing() = default;
    virtual QCoro::Task<TokenSet> refresh(TokenSet tokens, QPointer<HTTP::CancelToken> cancel = {}) = 0;
};

} // namespace Auth
