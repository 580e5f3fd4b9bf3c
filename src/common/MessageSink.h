#pragma once
// Where the headless layers send the plain notices meant for the user
// ("File x not Found!", "'abc' is not found"). The application shows them in a
// message box with its title as caption and an OK button; tools print them to
// stderr; tests record them.
//
// Failures are never sent here: they are exceptions that travel up to the
// application's single error box.

#include <string>
#include <vector>

namespace orbelin {

class TMessageSink {
public:
    virtual ~TMessageSink() = default;
    // Shows the text and returns once the user has acknowledged it.
    virtual void ShowMessage(const std::string& text) = 0;
};

// Keeps every message; for tests and for callers that want to decide later.
class TRecordingMessageSink : public TMessageSink {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

}  // namespace orbelin
