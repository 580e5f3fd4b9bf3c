#include "lsp/MessageFraming.h"

#include <algorithm>

#include "common/AsciiCase.h"
#include "common/Blanks.h"

namespace orbelin {

namespace {

constexpr std::string_view kLengthField = "Content-Length:";

std::string_view TrimBlanks(std::string_view s) { return Trim(s, IsSpaceOrTab); }

bool SameAsciiIgnoringCase(std::string_view a, std::string_view lower) {
    return a.size() == lower.size() &&
           std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) { return AsciiLower(x) == y; });
}

}  // namespace

void TMessageFraming::Feed(std::string_view bytes) {
    while (!bytes.empty()) {
        switch (stage_) {
            case stHeader:
                FeedHeader(bytes);
                break;
            case stBody: {
                const std::size_t take = std::min(remaining_, bytes.size());
                body_.append(bytes.substr(0, take));
                bytes.remove_prefix(take);
                remaining_ -= take;
                if (remaining_ == 0) {
                    stage_ = stHeader;
                    TFramedMessage message;
                    message.Body = std::move(body_);
                    body_.clear();
                    sink_(std::move(message));
                }
                break;
            }
            case stSkip: {
                const std::size_t take = std::min(remaining_, bytes.size());
                bytes.remove_prefix(take);
                remaining_ -= take;
                if (remaining_ == 0) stage_ = stHeader;
                break;
            }
            case stResync:
                Resync(bytes);
                break;
        }
    }
}

void TMessageFraming::FeedHeader(std::string_view& bytes) {
    // Line breaks between messages are passed over.
    if (header_.empty()) {
        while (!bytes.empty() && (bytes.front() == '\r' || bytes.front() == '\n')) bytes.remove_prefix(1);
        if (bytes.empty()) return;
    }
    // The header ends at the first blank line; look only where it can be,
    // from a few bytes before what just came.
    const std::size_t from = header_.size() >= 3 ? header_.size() - 3 : 0;
    const std::size_t old = header_.size();
    header_.append(bytes.substr(0, std::min(bytes.size(), kMaxHeaderBytes + 4 - old)));
    std::size_t end = std::string::npos;
    std::size_t endLength = 0;
    for (std::size_t i = from; i < header_.size(); ++i) {
        if (header_.compare(i, 4, "\r\n\r\n") == 0) {
            end = i, endLength = 4;
            break;
        }
        if (header_.compare(i, 2, "\n\n") == 0) {
            end = i, endLength = 2;
            break;
        }
    }
    if (end == std::string::npos) {
        bytes.remove_prefix(header_.size() - old);
        if (header_.size() > kMaxHeaderBytes) {
            header_.clear();
            stage_ = stResync;
            TFramedMessage message{TFramedMessage::fmBadHeader, {}, "a header longer than 64 KiB"};
            sink_(std::move(message));
        }
        return;
    }
    // Only the header's own bytes are used; the rest of `bytes` is the body.
    bytes.remove_prefix(end + endLength - old);
    const std::string header = header_.substr(0, end);
    header_.clear();
    HeaderDone(header);
}

void TMessageFraming::HeaderDone(std::string_view header) {
    // Bytes before a header that belong to no message (the rest of a body
    // whose Content-Length was too short) end at the field name: the header
    // is read from there. Only when no such start reads well is it reported.
    std::string problem = ReadHeader(header);
    for (std::size_t at = header.find(kLengthField, 1); !problem.empty() && at != std::string_view::npos;
         at = header.find(kLengthField, 1)) {
        header.remove_prefix(at);
        problem = ReadHeader(header);
    }
    if (!problem.empty()) {
        stage_ = stResync;
        sink_(TFramedMessage{TFramedMessage::fmBadHeader, {}, problem});
    }
}

std::string TMessageFraming::ReadHeader(std::string_view header) {
    bool haveLength = false;
    std::size_t length = 0;
    std::string problem;
    while (!header.empty() && problem.empty()) {
        std::size_t eol = header.find('\n');
        std::string_view line = header.substr(0, eol);
        header.remove_prefix(eol == std::string_view::npos ? header.size() : eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            problem = "a header line without a colon";
            break;
        }
        if (!SameAsciiIgnoringCase(TrimBlanks(line.substr(0, colon)), "content-length")) continue;
        const std::string_view value = TrimBlanks(line.substr(colon + 1));
        const bool digits = !value.empty() && value.size() <= 18 &&
                            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) {
            problem = "a Content-Length that is not a number";
            break;
        }
        std::size_t n = 0;
        for (const char c : value) n = n * 10 + static_cast<std::size_t>(c - '0');
        if (haveLength && n != length) problem = "two different Content-Length fields";
        haveLength = true;
        length = n;
    }
    if (problem.empty() && !haveLength) problem = "a header without Content-Length";
    if (!problem.empty()) return problem;
    if (length > kMaxBodyBytes) {
        stage_ = stSkip;
        remaining_ = length;
        sink_(TFramedMessage{TFramedMessage::fmTooLarge, {}, "a message of " + std::to_string(length) + " bytes"});
        return {};
    }
    remaining_ = length;
    body_.clear();
    // Room for what is announced, up to a size that costs little if it never comes.
    body_.reserve(std::min<std::size_t>(length, 1 << 20));
    if (length == 0) {
        sink_(TFramedMessage{});
        return {};
    }
    stage_ = stBody;
    return {};
}

void TMessageFraming::Resync(std::string_view& bytes) {
    // header_ holds the last bytes searched, too few to be the whole field
    // name, so that a name cut in two by the reads is still found.
    const std::size_t take = std::min<std::size_t>(bytes.size(), 64 * 1024);
    std::string searched = header_;
    searched.append(bytes.substr(0, take));
    const std::size_t at = searched.find(kLengthField);
    if (at == std::string::npos) {
        bytes.remove_prefix(take);
        header_ = searched.substr(searched.size() - std::min(searched.size(), kLengthField.size() - 1));
        return;
    }
    // The field starts the next header.
    stage_ = stHeader;
    if (at >= header_.size()) {
        bytes.remove_prefix(at - header_.size());
        header_.clear();
    } else {
        header_.erase(0, at);
    }
}

}  // namespace orbelin
