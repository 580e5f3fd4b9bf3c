#pragma once
// Cuts the byte stream of the Language Server Protocol into messages: header
// lines ("Name: value", each ended by CR LF), a blank line, then exactly
// Content-Length bytes of body.
//
// Whatever arrives, memory stays bounded: a header may be at most
// kMaxHeaderBytes, a body at most kMaxBodyBytes (a longer one is passed over as
// it arrives, never held), and a body is only ever as large as the bytes that
// really came. A header without a usable Content-Length is reported, and the
// stream is searched for the next "Content-Length:" to go on from there.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orbelin {

struct TFramedMessage {
    enum TKind { fmBody, fmBadHeader, fmTooLarge };
    TKind Kind = fmBody;
    std::string Body;     // fmBody
    std::string Problem;  // fmBadHeader, fmTooLarge: what was wrong, for the log
};

class TMessageFraming {
public:
    static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
    static constexpr std::size_t kMaxBodyBytes = std::size_t(1) << 30;

    using TSink = std::function<void(TFramedMessage&&)>;
    explicit TMessageFraming(TSink sink) : sink_(std::move(sink)) {}

    // Takes the next bytes of the stream; every message they complete goes
    // to the sink, in order.
    void Feed(std::string_view bytes);
    // Bytes held for a message not yet complete.
    std::size_t Pending() const { return header_.size() + body_.size(); }

private:
    enum TStage { stHeader, stBody, stSkip, stResync };
    void FeedHeader(std::string_view& bytes);
    void HeaderDone(std::string_view header);
    // Takes a header: the problem with it, or "" when it starts a message.
    std::string ReadHeader(std::string_view header);
    void Resync(std::string_view& bytes);

    TSink sink_;
    TStage stage_ = stHeader;
    std::string header_;
    std::string body_;
    std::size_t remaining_ = 0;
};

}  // namespace orbelin
