#pragma once
// The libcurl share handle behind a client's connection pool, with the locks it asks for.

#include "http/http_client.hpp"

#include <curl/curl.h>
#include <mutex>

namespace veltrane::http {

struct ConnectionPool {
    CURLSH* share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];

    ~ConnectionPool() {
        if (share)
            curl_share_cleanup(share);
    }
};

} // namespace veltrane::http
