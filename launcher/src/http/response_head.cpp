/*
 * Reads a response head out of a libcurl easy handle and answers questions about it: whether a
 * header line is the blank one that ends a head, whether a head is the final one, and a header's
 * value by name. The transfer's header callback tests each line with ends_head, then calls
 * read_response_head and is_final once the blank line arrives.
 */
#include "http/response_head.hpp"

#include <curl/curl.h>
#include <strings.h>

namespace veltrane::http {

bool ends_head(std::string_view line) {
    return line == "\r\n" || line == "\n";
}

ResponseHead read_response_head(CURL* handle) {
    ResponseHead head;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
    // Request -1 is the latest request of the transfer; CURLH_HEADER leaves out 1xx replies.
    for (curl_header* h = curl_easy_nextheader(handle, CURLH_HEADER, -1, nullptr); h;
         h = curl_easy_nextheader(handle, CURLH_HEADER, -1, h))
        head.headers.push_back({h->name, h->value});
    // libcurl reports -1 when no size is known, so `content_length` stays empty then.
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0)
        head.content_length = static_cast<std::uint64_t>(length);
    return head;
}

bool is_final(const ResponseHead& head, bool following_redirects) {
    if (head.status >= 100 && head.status <= 199)
        return false;
    // A 3xx without a Location header is final, since nothing is followed: a 302 with no Location
    // ends the transfer here.
    return !(following_redirects && head.status >= 300 && head.status <= 399 &&
             header_value(head.headers, "Location"));
}

std::optional<std::string> header_value(const std::vector<Header>& headers, std::string_view name) {
    for (const auto& h : headers)
        if (h.name.size() == name.size() &&
            strncasecmp(h.name.data(), name.data(), name.size()) == 0)
            return h.value;
    return std::nullopt;
}

} // namespace veltrane::http
